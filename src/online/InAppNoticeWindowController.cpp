#include "online/InAppNoticeWindowController.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QTimer>

#include "ui/ActivationPolicy.h"
#include "ui/AppMainMenu.h"
#include "ui/AppearanceSettingsStore.h"
#include "ui/WindowAppearance.h"
#include "online/InAppNoticeHistoryView.h"

namespace {
InAppNoticeWindowController *s_shared = nullptr;
}

InAppNoticeWindowController *InAppNoticeWindowController::existing()
{
    return s_shared;
}

void InAppNoticeWindowController::adoptAsShared(InAppNoticeWindowController *controller)
{
    s_shared = controller;
}

InAppNoticeWindowController::InAppNoticeWindowController(InAppNoticeStore &store, AppUpdateController &updater,
                                                         QObject *parent)
    : QObject(parent)
{
    auto *window = new QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                                | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
    window->setObjectName(QStringLiteral("in-app-notices"));
    window->setWindowTitle(QStringLiteral("站内信"));
    window->setAccessibleName(QStringLiteral("站内信"));
    m_view = new InAppNoticeHistoryView(store, updater);
    window->setCentralWidget(m_view);
    // The width stays; the height goes down to the room the screen has (ui/ScreenRoom).
    window->layout()->setSizeConstraint(QLayout::SetMinAndMaxSize);
    window->resize(window->sizeHint());
    m_window = window;
    connect(m_view, &InAppNoticeHistoryView::closeWindowRequested, this, &InAppNoticeWindowController::close);
    AppMainMenu::shared().registerWindow(window);
    applyWindowControllerAppearance(window);
    connect(&AppearanceSettingsStore::shared(), &AppearanceSettingsStore::appearanceSettingsDidChange,
            this, [this] { applyWindowControllerAppearance(m_window); });
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect r(QPoint(), QSize(Width, Height));
        r.moveCenter(screen->availableGeometry().center());
        window->move(r.topLeft());
    }
}

InAppNoticeWindowController::~InAppNoticeWindowController()
{
    if (s_shared == this)
        s_shared = nullptr;
    delete m_window;
}

void InAppNoticeWindowController::show()
{
    if (!m_window)
        return;
    applyWindowControllerAppearance(m_window);
    if (m_window->isMinimized())
        m_window->showNormal();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    ActivationPolicy::shared().activateApplication();
    QTimer::singleShot(0, this, &InAppNoticeWindowController::refreshActivationPolicyAfterShow);
}

void InAppNoticeWindowController::close()
{
    if (m_window && m_window->isVisible())
        m_window->close();
}

void InAppNoticeWindowController::refreshActivationPolicyAfterShow()
{
    ActivationPolicy::shared().updateActivationPolicy(nullptr);
}
