#pragma once
#include <QObject>
#include <QPointer>

#include "online/InAppNoticePromptView.h"

class AppUpdateController;
class InAppNoticeStore;
class QWidget;

// Shows the store's presented notice as a sheet over the host window (the settings
// window): it opens when the store presents a notice and the host is on screen, and
// closes when the store stops presenting it. Its buttons acknowledge the notice, ignore
// an update's version or start an update check; any other way of closing it follows the
// dismissal rule (a plain notice counts as acknowledged, an update notice only closes and
// pops up again at the next launch). The sheet comes up by itself and takes the keys; once
// it is gone they go back to the window that had them, else to the window in front of the
// host (a window kept in front of it, such as the manual), never to a window behind one.
class InAppNoticePromptModifier : public QObject
{
    Q_OBJECT
public:
    InAppNoticePromptModifier(InAppNoticeStore &store, AppUpdateController &updater, QWidget *host,
                              QObject *parent = nullptr);
    ~InAppNoticePromptModifier() override;

    InAppNoticePromptView *prompt() const { return m_prompt; }
    // The dismissal rule, run when the sheet is closed by its dismiss action.
    void dismissNotice();

signals:
    void promptShown(InAppNoticePromptView *prompt);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void sync();
    void closePrompt();
    void handBackTheKeys();

    InAppNoticeStore &m_store;
    AppUpdateController &m_updater;
    QPointer<QWidget> m_host;
    QPointer<InAppNoticePromptView> m_prompt;
    QPointer<QWidget> m_activeBefore;   // the window that had the keys when the sheet came up
};
