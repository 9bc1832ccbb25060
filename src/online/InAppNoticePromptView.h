#pragma once
#include <QDialog>
#include <QString>

#include <optional>

#include "online/InAppNotice.h"

class QLabel;
class QPushButton;
class InAppNoticeBodyText;
class InAppNoticeIconButton;

// The pop-up of a notice over the settings window (a window-modal sheet, 520 wide): kind
// and title, the body, the update status, and the buttons. It decides nothing itself: it
// asks, and the prompt modifier answers through the notice store and the update
// controller. Every text is plain text.
class InAppNoticePromptView : public QDialog
{
    Q_OBJECT
public:
    InAppNoticePromptView(const InAppNotice &notice, bool canUpdate,
                          std::optional<QString> updateStatus, QWidget *parent = nullptr);

    const InAppNotice &notice() const { return m_notice; }
    void setCanUpdate(bool canUpdate);
    void setUpdateStatus(const std::optional<QString> &status);
    // Closes the sheet without asking anything (the store already closed the pop-up).
    void closeQuietly();

    // For tests and accessibility checks.
    QPushButton *ignoreButton() const { return m_ignore; }
    QPushButton *updateButton() const { return m_update; }
    QPushButton *acknowledgeButton() const { return m_acknowledge; }
    InAppNoticeIconButton *closeButton() const { return m_close; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *statusLabel() const { return m_status; }
    InAppNoticeBodyText *bodyText() const { return m_body; }

    static constexpr int Width = 520;
    // Width wide where the screen has room (narrower where not, down to what its layout needs).
    QSize sizeHint() const override { return QSize(Width, QDialog::sizeHint().height()); }

signals:
    void acknowledgeRequested();
    void ignoreRequested();
    void updateRequested();
    // The sheet is being closed by its dismiss action (close button of an update notice,
    // Escape, the window's own close).
    void dismissRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void applyColours();
    void fitBody();
    void placeOverParent();

    InAppNotice m_notice;
    bool m_canUpdate;
    bool m_quiet = false;
    QLabel *m_kind = nullptr;
    QLabel *m_kindIcon = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_status = nullptr;
    InAppNoticeBodyText *m_body = nullptr;
    InAppNoticeIconButton *m_close = nullptr;
    QPushButton *m_ignore = nullptr;
    QPushButton *m_update = nullptr;
    QPushButton *m_acknowledge = nullptr;
};
