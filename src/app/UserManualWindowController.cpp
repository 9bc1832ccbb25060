#include "app/UserManualWindowController.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QTimer>
#include <QSettings>

#include "ui/ActivationPolicy.h"
#include "app/AppDelegate.h"
#include "ui/AppMainMenu.h"
#include "ui/HiddenWindowMemory.h"
#include "app/AppShellHooks.h"
#include "ui/AppearanceSettingsStore.h"
#include "app/SettingsWindowController.h"
#include "model/UserDefaults.h"
#include "ui/WindowAppearance.h"
#include "model/WakeSettingsStore.h"
#include "online/UsageAnalytics.h"
#include "wheel/PermissionStatus.h"
#include "ui/WindowPresenter.h"

#ifndef KESTAVON_WEBSITE_URL
#define KESTAVON_WEBSITE_URL "https://kestavon.example"
#endif

UserManualWindowController &UserManualWindowController::shared()
{
    static UserManualWindowController *instance = [] {
        UserManualView::Actions actions;
        actions.recordManualCompleted = [] {
            UsageAnalytics::shared().recordMilestone(UsageAnalytics::Milestone::ManualCompleted);
        };
        actions.refreshPermission = [] { AppShellHooks::refreshPermission(); };
        UserManualPageView::Sources sources;
        sources.wakeSettings = [] { return WakeSettingsStore::shared().settings(); };
        sources.isAccessibilityGranted = [] { return PermissionStatus::shared().isAccessibilityGranted(); };
        sources.openAccessibilitySettings = [] { PermissionStatus::shared().openAccessibilitySettings(); };
        sources.websiteURL = QStringLiteral(KESTAVON_WEBSITE_URL);
        return new UserManualWindowController(UserDefaults::standard(), actions, sources);
    }();
    return *instance;
}

UserManualWindowController::UserManualWindowController(QSettings &defaults,
                                                       UserManualView::Actions actions,
                                                       UserManualPageView::Sources pageSources,
                                                       QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_actions(std::move(actions))
    , m_pageSources(std::move(pageSources))
{
    auto *window = new QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint
                                                | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    window->setObjectName(QStringLiteral("user-manual"));
    window->setWindowTitle(QStringLiteral("用户手册"));
    window->installEventFilter(this);
    releaseDrawingBufferWhileHidden(window);
    // Windows closed at the end of the program are no reading of the manual. Only a quit
    // that happens counts: one the user called off (a note kept open) leaves the manual
    // to be read.
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] { m_quitting = true; });
    m_window = window;
    installContent();
    AppMainMenu::shared().registerWindow(window);
    applyAppearance();
    connect(&AppearanceSettingsStore::shared(), &AppearanceSettingsStore::appearanceSettingsDidChange,
            this, [this] { applyAppearance(); });
    WindowPresenter::centreOnScreen(window, window->sizeHint());
}

UserManualWindowController::~UserManualWindowController()
{
    delete m_window;
}

void UserManualWindowController::markSeen()
{
    m_defaults.setValue(QString::fromLatin1(AppDelegate::ManualSeenVersionKey), ManualVersion);
    m_defaults.sync();
}

void UserManualWindowController::installContent()
{
    if (!m_window)
        return;
    UserManualView::Actions actions = m_actions;
    actions.markSeen = [this] { markSeen(); };
    QPointer<QMainWindow> window = m_window;
    auto *view = new UserManualView(true, [window] {
        if (window)
            window->close();
    }, actions, m_pageSources);
    m_window->setCentralWidget(view);   // the previous view goes with its page
    m_view = view;
    m_viewShown = false;
    m_window->layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void UserManualWindowController::applyAppearance()
{
    applyWindowControllerAppearance(m_window);
}

void UserManualWindowController::attachToSettingsWindow()
{
    SettingsWindowController::shared().keepInFront(m_window);
}

void UserManualWindowController::show(bool markSeenOnClose)
{
    m_markSeenOnClose = markSeenOnClose;
    if (!m_window)
        return;
    // Each show starts at the first page. The view made ahead (at start-up) and never
    // shown is that page already: it only reads the wake settings and the permission again.
    if (!m_view || m_viewShown)
        installContent();
    else
        m_view->refreshPage();
    m_viewShown = true;
    applyAppearance();
    if (!m_window->isVisible())
        WindowPresenter::centreOnScreen(m_window, m_window->sizeHint());
    attachToSettingsWindow();
    WindowPresenter::bringToFront(m_window);
}

bool UserManualWindowController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Close && m_markSeenOnClose && !m_quitting)
        markSeen();
    // A closed manual lets its pages go: their paused video players hold decoded frames
    // and the media framework's buffers (tens of megabytes) for a window nobody sees. The
    // next show builds the pages again from the first one, as it always did.
    if (watched == m_window && event->type() == QEvent::Hide)
        QTimer::singleShot(0, this, [this] {
            if (m_window && !m_window->isVisible() && m_view)
                delete m_window->takeCentralWidget();
        });
    return QObject::eventFilter(watched, event);
}
