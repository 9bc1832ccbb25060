/*
 * Builds the notice window once, around the history view, and afterwards only shows and closes it.
 * The view's close request and Escape both lead to close(), while show() restores, raises and
 * activates the window and leaves the activation policy to a later turn of the event loop. A
 * file-level pointer lets callers find the shared controller without making one.
 */
#include "online/InAppNoticeWindowController.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QShortcut>
#include <QTimer>

#include "ui/ActivationPolicy.h"
#include "ui/AppMainMenu.h"
#include "ui/AppearanceSettingsStore.h"
#include "ui/RoomScrollArea.h"
#include "ui/WindowAppearance.h"
#include "online/InAppNoticeHistoryView.h"

namespace {
// Does not own the controller, whose destructor clears it.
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
    // Its content's size where the screen has room, else as large as the room (the view gives
    // way, its list scrolling; below its least size it scrolls whole): the window takes that
    // size again whenever the room changes, and the user cannot resize it.
    window->setCentralWidget(new RoomScrollArea(m_view));
    window->layout()->setSizeConstraint(QLayout::SetFixedSize);
    m_window = window;
    connect(m_view, &InAppNoticeHistoryView::closeWindowRequested, this, &InAppNoticeWindowController::close);
    // Escape closes it, as it closes a sheet.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), window), &QShortcut::activated, this,
            &InAppNoticeWindowController::close);
    AppMainMenu::shared().registerWindow(window);
    applyWindowControllerAppearance(window);
    // With this as the context, the connection ends with the controller and the lambda cannot run
    // on a destroyed one.
    connect(&AppearanceSettingsStore::shared(), &AppearanceSettingsStore::appearanceSettingsDidChange,
            this, [this] { applyWindowControllerAppearance(m_window); });
    // Placed by its planned size, as the window has not been shown yet. On an available area of
    // 1920 by 1040 at the origin, its top left lands at 680, 290.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect r(QPoint(), QSize(Width, Height));
        r.moveCenter(screen->availableGeometry().center());
        window->move(r.topLeft());
    }
}

InAppNoticeWindowController::~InAppNoticeWindowController()
{
    // Another controller may be the shared one, and destroying this one must not clear that.
    if (s_shared == this)
        s_shared = nullptr;
    // The window has no parent to delete it. If it is already gone, the QPointer is null and
    // delete does nothing.
    delete m_window;
}

void InAppNoticeWindowController::show()
{
    if (!m_window)
        return;
    applyWindowControllerAppearance(m_window);
    // A plain show() would leave a minimised window minimised.
    if (m_window->isMinimized())
        m_window->showNormal();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    ActivationPolicy::shared().activateApplication();
    // Runs once control is back in the event loop, after the calls above, and is dropped if the
    // controller is destroyed first.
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
