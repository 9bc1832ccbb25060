#pragma once
// The content of the Apple Shortcuts category: the names the desktop's shortcuts tool
// lists, read each time the list is shown, one draggable row per name. While reading it
// shows "正在读取快捷指令…"; a failed first read shows the system's own error text with
// "重试"; no names show "未找到快捷指令". Nothing is faked where the tool does not exist.
// Dropping a wheel sector on the list removes it from the wheel.
#include "actions/MacShortcutsRunner.h"
#include "settings/ActionLibraryRules.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <stop_token>

class QLabel;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;
class UnassignDropTarget;

class MacShortcutsLibraryList : public QWidget
{
Q_OBJECT
public:
    // Reads the names; runs away from the GUI thread and may block.
    using Lister = std::function<MacShortcutsListResult(std::stop_token)>;

    MacShortcutsLibraryList(Lister lister, ActionLibraryRules::UnassignCallbacks callbacks,
                            QWidget *parent = nullptr);
    ~MacShortcutsLibraryList() override;

    void setCallbacks(ActionLibraryRules::UnassignCallbacks callbacks);
    void setFolderEditing(bool active, std::function<void()> onDismiss);

    // Reads the names again (what showing the list and "重试" do).
    void loadShortcuts();

    bool isLoading() const { return m_loading; }
    const QStringList &shortcutNames() const { return m_names; }
    const std::optional<QString> &errorMessage() const { return m_error; }
    QPushButton *retryButton() const { return m_retry; }

    // The text of a failed read: the tool's launch error or its own message.
    static QString errorText(const MacShortcutsListResult &result);

Q_SIGNALS:
    // The shown state changed (loading, names or error); for tests and the window.
    void stateChanged();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void finish(const MacShortcutsListResult &result);
    void refresh();
    void rebuildRows();

    Lister m_lister;
    UnassignDropTarget *m_dropTarget;
    QStackedLayout *m_stack;
    QWidget *m_progress;
    QWidget *m_errorPage;
    QLabel *m_errorLabel;
    QPushButton *m_retry;
    QLabel *m_emptyLabel;
    QWidget *m_listPage;
    QWidget *m_rowsContent = nullptr;
    bool m_loading = false;
    QStringList m_names;
    QStringList m_shownNames;
    std::optional<QString> m_error;
    std::stop_source m_stop;
    quint64 m_generation = 0;
    bool m_folderEditing = false;
    std::function<void()> m_onDismissFolderEditing;
};
