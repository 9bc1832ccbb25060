#pragma once
#include <QPointer>
#include <QWidget>

#include <optional>

#include "online/InAppNotice.h"
#include "online/InAppNoticeDetailView.h"

class AppUpdateController;
class InAppNoticeIconButton;
class InAppNoticeStore;
class QLabel;
class QListWidget;
class QStackedWidget;

// The content of the notice window (560 by 460, smaller where the screen has less room,
// down to a height of 240): a header with the title, refresh and
// close; then the loading text, the list or the empty state; and the red error line of
// the last failed load. The history is loaded each time the view comes on screen. A
// clicked row opens its detail sheet.
class InAppNoticeHistoryView : public QWidget
{
    Q_OBJECT
public:
    enum class Content { Loading, List, Empty };

    InAppNoticeHistoryView(InAppNoticeStore &store, AppUpdateController &updater, QWidget *parent = nullptr);

    static constexpr int Width = 560;
    static constexpr int Height = 460;
    static constexpr int MinimumHeight = 240;

    QSize sizeHint() const override { return QSize(Width, Height); }
    // Its height is its own (Height, less where the screen has less room): the wrapping
    // error line takes its height from the list, not from the window.
    bool hasHeightForWidth() const override { return false; }

    Content content() const;
    std::optional<InAppNotice> selectedNotice() const { return m_selected; }
    // Selects the notice and opens its detail sheet (what a click on its row does).
    void select(const InAppNotice &notice);
    // Reloads the history (the refresh button).
    void refresh();

    QListWidget *list() const { return m_list; }
    InAppNoticeIconButton *refreshButton() const { return m_refresh; }
    InAppNoticeIconButton *closeButton() const { return m_close; }
    QLabel *errorLine() const { return m_error; }
    QLabel *loadingLabel() const { return m_loadingText; }
    InAppNoticeDetailView *detailSheet() const { return m_sheet; }

signals:
    void closeWindowRequested();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuildList();
    void syncState();
    void applyColours();
    void openSheet();
    void setSelected(std::optional<InAppNotice> notice);

    InAppNoticeStore &m_store;
    AppUpdateController &m_updater;
    std::optional<InAppNotice> m_selected;
    QWidget *m_header = nullptr;
    QLabel *m_title = nullptr;
    InAppNoticeIconButton *m_refresh = nullptr;
    InAppNoticeIconButton *m_close = nullptr;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_loading = nullptr;
    QLabel *m_loadingText = nullptr;
    QListWidget *m_list = nullptr;
    QWidget *m_empty = nullptr;
    QLabel *m_emptyIcon = nullptr;
    QLabel *m_emptyTitle = nullptr;
    QLabel *m_emptyHint = nullptr;
    QLabel *m_error = nullptr;
    QPointer<InAppNoticeDetailView> m_sheet;
};
