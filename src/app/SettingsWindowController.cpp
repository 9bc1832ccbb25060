#include "app/SettingsWindowController.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QImage>
#include <QMainWindow>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "ui/ActivationPolicy.h"
#include "ui/AppMainMenu.h"
#include "ui/HiddenWindowMemory.h"
#include "app/AppShellHooks.h"
#include "app/SettingsWiring.h"
#include "ui/AppearanceSettingsStore.h"
#include "ui/WindowAppearance.h"
#include "ui/WindowPresenter.h"
#include "platform/x11/TransientForHint.h"

SettingsWindowController &SettingsWindowController::shared()
{
    static SettingsWindowController *instance = new SettingsWindowController;
    return *instance;
}

SettingsWindowController::SettingsWindowController(QObject *parent)
    : QObject(parent)
{
    auto *window = new QMainWindow;
    window->setObjectName(QStringLiteral("settings"));
    window->setWindowTitle(QStringLiteral("Kestavon"));
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->setCentralWidget(new QWidget);
    m_window = window;
    // The menu bar first: the window is sized as its content plus the bar.
    AppMainMenu::shared().registerWindow(window);
    applyWindowSizing();
    window->installEventFilter(this);
    releaseDrawingBufferWhileHidden(window);
    applyWindowControllerAppearance(window);
    connect(&AppearanceSettingsStore::shared(), &AppearanceSettingsStore::appearanceSettingsDidChange,
            this, [this] { applyWindowControllerAppearance(m_window); });
    centerWindow();
}

SettingsWindowController::~SettingsWindowController()
{
    delete m_window;
}

void SettingsWindowController::setContentView(QWidget *view)
{
    if (m_window && view)
        m_window->setCentralWidget(view);
}

QSizeF SettingsWindowController::preferredContentSize(std::optional<QSizeF> visible)
{
    const QSizeF preferred(PreferredWidth, PreferredHeight);
    if (!visible)
        return preferred;
    auto axis = [](double visibleLength, double minimum, double preferredLength) {
        return std::min(std::max(visibleLength - ScreenMargin, minimum),
                        std::max(minimum, preferredLength));
    };
    return QSizeF(axis(visible->width(), MinimumWidth, PreferredWidth),
                  axis(visible->height(), MinimumHeight, PreferredHeight));
}

int SettingsWindowController::menuBarHeight() const
{
    QWidget *bar = m_window ? m_window->menuWidget() : nullptr;
    // A bar of a window never shown counts as hidden until the window shows; only one
    // hidden on purpose takes no room.
    if (!bar || bar->isWindow() || (bar->isHidden() && bar->testAttribute(Qt::WA_WState_ExplicitShowHide)))
        return 0;
    // Measured as the window's layout measures it.
    const int width = std::max({m_window->width(), int(MinimumWidth), bar->minimumWidth()});
    const int height = bar->heightForWidth(width);
    return height >= 0 ? height : bar->sizeHint().height();
}

void SettingsWindowController::applyWindowSizing()
{
    if (!m_window)
        return;
    QScreen *screen = m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen();
    applyWindowSizing(screen ? std::optional<QSizeF>(QSizeF(screen->availableGeometry().size())) : std::nullopt);
}

void SettingsWindowController::applyWindowSizing(std::optional<QSizeF> visibleFrameSize)
{
    if (!m_window)
        return;
    // The figures are the content's; the menu bar above it comes on top of them.
    // Every window keeps a bar of the same menus (inert while a recording runs), so its
    // height holds for the window's life.
    const int bar = menuBarHeight();
    m_window->setMinimumSize(int(MinimumWidth), int(std::ceil(MinimumHeight)) + bar);
    if (!m_window->isVisible()) {
        const QSizeF content = preferredContentSize(visibleFrameSize);
        m_window->resize(int(std::ceil(content.width())), int(std::ceil(content.height())) + bar);
    }
}

void SettingsWindowController::centerWindow()
{
    if (!m_window)
        return;
    WindowPresenter::centreOnScreen(m_window, m_window->size());
}

void SettingsWindowController::prepare()
{
    if (!m_window || m_window->isVisible())
        return;
    installSettingsWindowContent(*this);
    applyWindowSizing();
    // Shown, the window makes the program a regular application, whose windows carry the
    // main menu's bar: it gets the bar now, or the show would lay all three columns out
    // again (shorter by the bar) and redraw the wheel preview's soft shadows.
    if (!AppMainMenu::mainMenuHasEditCommands(AppMainMenu::shared().mainMenu()))
        AppMainMenu::shared().installFreshMainMenu();
    // One drawing into a throw-away image polishes every widget, lays the three columns
    // out and loads what the first paint needs (fonts and their glyphs, icons), so the
    // first show does none of it while its window waits on the screen undrawn. The image
    // goes at once.
    {
        QImage scratch(m_window->size(), QImage::Format_RGB32);
        m_window->render(&scratch);
    }
    m_window->winId();
}

void SettingsWindowController::show()
{
    if (!m_window)
        return;
    installSettingsWindowContent(*this);
    AppShellHooks::refreshPermission();
    applyWindowControllerAppearance(m_window);
    applyWindowSizing();
    if (m_window->isMinimized())
        m_window->showNormal();
    if (!m_window->isVisible())
        centerWindow();
    // Unlike the windows kept in front of it (WindowPresenter::bringToFront), the settings
    // window is put in front before the program comes forward: bringing the program
    // forward raises a titled window's group, which must be this one's and not a window
    // that is not placed yet (the first start's manual then stayed in the screen's corner).
    // Those windows stay in front of it, with or without a window manager.
    m_window->show();
    WindowPresenter::raiseGroup(m_window);
    m_window->activateWindow();
    ActivationPolicy::shared().activateApplication();
    ActivationPolicy::shared().updateActivationPolicy(nullptr);
}

bool SettingsWindowController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Close) {
        // Closing only hides the window; it stays for the next show.
        emit windowWillClose();
        AppShellHooks::clearSettingsProfileSelection();
    }
    return QObject::eventFilter(watched, event);
}

void SettingsWindowController::keepInFront(QWidget *window)
{
    QMainWindow *settings = m_window;
    if (!window || !settings || !settings->isVisible())
        return;
    // The window stays a window of its own for Qt (a child window would be blocked by
    // every sheet and alert of the settings window) and for the window manager (which
    // would minimise a transient window with its owner), told only while the settings
    // window shows a dialog; the program keeps it in front.
    WindowPresenter::keepInFrontOf(window, settings, [](QWidget *kept, QWidget *owner) {
        TransientForHint::set(kept->winId(), owner ? owner->winId() : 0);
    });
    window->raise();
}
