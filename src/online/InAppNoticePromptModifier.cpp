/*
 * Keeps one prompt in step with the store's presented notice. Construction, a change in the store
 * and the host coming on screen all lead to sync, which opens, keeps, replaces or closes the
 * prompt. The prompt's own signals only act on the store and the updater; the prompt itself is
 * closed from sync or the destructor.
 */
#include "online/InAppNoticePromptModifier.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include "online/AppUpdateController.h"
#include "online/InAppNoticePromptView.h"
#include "online/InAppNoticeStore.h"
#include "ui/WindowPresenter.h"

InAppNoticePromptModifier::InAppNoticePromptModifier(InAppNoticeStore &store, AppUpdateController &updater,
                                                     QWidget *host, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_updater(updater)
    , m_host(host)
{
    if (host)
        host->installEventFilter(this);
    connect(&m_store, &InAppNoticeStore::presentedNoticeChanged, this, &InAppNoticePromptModifier::sync);
    connect(&m_updater, &AppUpdateController::statusMessageChanged, this, [this] {
        if (m_prompt)
            m_prompt->setUpdateStatus(m_updater.statusMessage());
    });
    // Picks up a notice that the store was already presenting before the signal was connected.
    sync();
}

InAppNoticePromptModifier::~InAppNoticePromptModifier()
{
    // The prompt is a child of the host's window, not of this object, so it would otherwise stay
    // open after it.
    closePrompt();
}

// Only watches and passes the event on. The prompt is opened on the next turn of the event loop,
// after the host's show event has been handled.
bool InAppNoticePromptModifier::eventFilter(QObject *watched, QEvent *event)
{
    // A notice that arrived before the host was on screen is shown once it is.
    if (watched == m_host && event->type() == QEvent::Show && !m_prompt && m_store.presentedNotice())
        QTimer::singleShot(0, this, &InAppNoticePromptModifier::sync);
    return QObject::eventFilter(watched, event);
}

void InAppNoticePromptModifier::dismissNotice()
{
    const auto presented = m_store.presentedNotice();
    if (!presented)
        return;
    if (presented->isUpdate())
        m_store.clearPresentedNotice();   // nothing recorded: it pops up again next launch
    else
        m_store.acknowledge(*presented);
}

void InAppNoticePromptModifier::closePrompt()
{
    if (!m_prompt)
        return;
    InAppNoticePromptView *prompt = m_prompt;
    // Cleared before the close, so that anything reacting to it already finds no prompt here.
    m_prompt = nullptr;
    // Must be read before the close, since afterwards the prompt is no longer the active window.
    // If the user had moved on to another window, focus is left where it is.
    const bool hadTheKeys = QApplication::activeWindow() == prompt;
    prompt->closeQuietly();
    prompt->deleteLater();
    if (hadTheKeys)
        handBackTheKeys();
}

void InAppNoticePromptModifier::handBackTheKeys()
{
    // On the next turn: after the window system (or the window manager's own choice, the
    // window the sheet belongs to) has seen the sheet go.
    QTimer::singleShot(0, this, [this] {
        if (m_prompt)
            return;   // a newer notice came up and has them
        QWidget *target = m_activeBefore;
        if (!target || !target->isVisible() || target->isMinimized())
            target = m_host ? WindowPresenter::windowInFront(m_host->window()) : nullptr;
        // The remembered window serves for one return only.
        m_activeBefore = nullptr;
        if (target && target->isVisible() && !target->isMinimized())
            target->activateWindow();
    });
}

void InAppNoticePromptModifier::sync()
{
    const auto presented = m_store.presentedNotice();
    if (!presented) {
        closePrompt();
        return;
    }
    if (m_prompt) {
        // The same id keeps the open prompt as it is, so a repeated signal does not make it
        // flicker or take the focus again.
        if (m_prompt->notice().id == presented->id)
            return;
        closePrompt();
    }
    if (!m_host || !m_host->isVisible())
        return;   // shown when the host comes on screen

    // The handlers keep a copy, so they act on the notice this prompt shows, even if the store
    // presents another by then.
    const InAppNotice notice = *presented;
    auto *prompt = new InAppNoticePromptView(notice, m_store.canUpdate(notice), m_updater.statusMessage(),
                                             m_host->window());
    m_prompt = prompt;
    connect(prompt, &InAppNoticePromptView::acknowledgeRequested, this,
            [this, notice] { m_store.acknowledge(notice); });
    connect(prompt, &InAppNoticePromptView::ignoreRequested, this,
            [this, notice] { m_store.ignoreUpdate(notice); });
    connect(prompt, &InAppNoticePromptView::dismissRequested, this, &InAppNoticePromptModifier::dismissNotice);
    connect(prompt, &InAppNoticePromptView::updateRequested, this, [this, notice] {
        m_store.acknowledge(notice);
        m_updater.checkForUpdates();
    });
    // Read before the prompt is shown and activated, as after that the active window may be the
    // prompt itself.
    QWidget *active = QApplication::activeWindow();
    m_activeBefore = active && active != prompt ? active : nullptr;
    prompt->show();
    prompt->raise();
    prompt->activateWindow();
    emit promptShown(prompt);
}
