#include "app/SettingsWindowController.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QWidget>

#include <cmath>

#include "ui/ActivationPolicy.h"
#include "ui/AppMainMenu.h"
#include "ui/HiddenWindowMemory.h"
#include "app/AppShellHooks.h"
#include "app/SettingsWiring.h"
#include "ui/AppearanceSettingsStore.h"
#include "ui/WindowAppearance.h"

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
    const QSize size = preferredContentSize(QGuiApplication::primaryScreen());
    window->resize(size);
    window->setMinimumSize(int(MinimumWidth), int(std::ceil(MinimumHeight)));
    m_window = window;
    window->installEventFilter(this);
    releaseDrawingBufferWhileHidden(window);
    AppMainMenu::shared().registerWindow(window);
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

QSize SettingsWindowController::preferredContentSize(QScreen *screen)
{
    const QSizeF s = preferredContentSize(
        screen ? std::optional<QSizeF>(QSizeF(screen->availableGeometry().size())) : std::nullopt);
    return QSize(int(std::ceil(s.width())), int(std::ceil(s.height())));
}

void SettingsWindowController::applyWindowSizing()
{
    if (!m_window)
        return;
    m_window->setMinimumSize(int(MinimumWidth), int(std::ceil(MinimumHeight)));
    if (!m_window->isVisible()) {
        QScreen *screen = m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen();
        m_window->resize(preferredContentSize(screen));
    }
}

void SettingsWindowController::centerWindow()
{
    if (!m_window)
        return;
    QScreen *screen = m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect r = m_window->frameGeometry();
    r.moveCenter(screen->availableGeometry().center());
    m_window->move(r.topLeft());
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
    m_window->show();
    m_window->raise();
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

void SettingsWindowController::attachChildWindow(QWidget *child)
{
    QMainWindow *settings = m_window;
    if (!child || !settings || !settings->isVisible())
        return;
    if (child->parentWidget() != settings) {
        // A dialog-type window is what the window manager keeps above the window it belongs
        // to (a plain window with a parent is stacked like any other): the settings window
        // raised by a click, an alert or a pop-up then stays behind it.
        const Qt::WindowFlags flags = (child->windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog;
        const QPoint pos = child->pos();
        child->setParent(settings, flags);
        child->move(pos);
    }
    child->raise();
}
