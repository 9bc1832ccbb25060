#include "app/QuitCoordinator.h"

#include "ui/ApplicationFilters.h"

#include <QEvent>
#include <QGuiApplication>
#ifndef QT_NO_SESSIONMANAGER
#include <QSessionManager>
#endif

QuitCoordinator::QuitCoordinator(Environment environment, QObject *parent)
    : QObject(parent), m_env(std::move(environment))
{
    if (!m_env.exit)
        m_env.exit = [](int code) { QCoreApplication::exit(code); };
}

void QuitCoordinator::attachToApplication(QGuiApplication *app)
{
    if (!app)
        return;
    ApplicationFilters::install(ApplicationFilter::Quit, this);
#ifndef QT_NO_SESSIONMANAGER
    connect(app, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &) { commitData(); });
#endif
    // An exit from anywhere else still leaves no text behind.
    connect(app, &QCoreApplication::aboutToQuit, this, [this] {
        stopBackgroundWork();
        if (!m_stored && m_env.storeNotesWithoutAsking)
            m_env.storeNotesWithoutAsking();
    });
}

bool QuitCoordinator::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance()) {
        // Left to Qt, the quit would close every window, the tray icon's included, before
        // knowing whether a note keeps the program open. It is decided here instead, once
        // this event has been delivered (the notes may ask, in a loop of their own).
        if (m_sessionEnding)
            quitWithoutAsking();
        else
            QMetaObject::invokeMethod(this, &QuitCoordinator::requestQuit, Qt::QueuedConnection);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void QuitCoordinator::requestQuit()
{
    // A second request while the notes ask, or once the end is decided, adds nothing.
    if (m_asking || m_ending)
        return;
    m_asking = true;
    const bool settled = !m_env.closeNotesAsking || m_env.closeNotesAsking();
    m_asking = false;
    if (!settled || m_ending)
        return;
    m_ending = true;
    stopBackgroundWork();
    m_env.exit(0);
}

void QuitCoordinator::stopBackgroundWork()
{
    if (m_stopped)
        return;
    m_stopped = true;
    if (m_env.stopBackgroundWork)
        m_env.stopBackgroundWork();
}

void QuitCoordinator::quitWithoutAsking()
{
    if (m_ending)
        return;
    m_ending = true;
    m_stored = true;
    stopBackgroundWork();
    if (m_env.storeNotesWithoutAsking)
        m_env.storeNotesWithoutAsking();
    // Also ends a question that was open meanwhile: its loop returns, nothing is closed.
    m_env.exit(0);
}

void QuitCoordinator::commitData()
{
    // The session may still be cancelled; the texts are stored either way, and the quit
    // that ends the session must not wait for an answer.
    m_sessionEnding = true;
    if (m_env.storeNotesWithoutAsking)
        m_env.storeNotesWithoutAsking();
}
