#include "ui/ActivationPolicy.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>

#include "ui/AppMainMenu.h"
#include "ui/ApplicationFilters.h"
#include "ui/WindowPresenter.h"

namespace {

ActivationPolicy::Hooks realHooks()
{
    ActivationPolicy::Hooks h;
    h.windows = [] { return WindowTraits::ofApplicationWindows(); };
    h.isApplicationActive = [] {
        return QGuiApplication::applicationState() == Qt::ApplicationActive;
    };
    h.activateApplication = [] {
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            return;
        if (QApplication::activeWindow())
            return;
        // Bring forward the group of the first visible titled window, as it stands: the
        // windows kept in front of the settings window stay in front of it, and the one on
        // top takes the keys. The caller has usually raised the window it wants in front
        // already; an activation it asked for may simply not have arrived yet (the list's
        // order is no stacking order, and nothing else orders the windows without a window
        // manager).
        const auto widgets = QApplication::topLevelWidgets();
        for (QWidget *w : widgets) {
            const WindowTraits t = WindowTraits::of(w);
            if (t.visible && !t.miniaturized && t.titled && t.level <= 100
                && !t.nonActivatingPanel) {
                WindowPresenter::raiseGroup(w);
                WindowPresenter::windowInFront(w)->activateWindow();
                return;
            }
        }
    };
    h.mainMenuHasEditCommands = [] {
        return AppMainMenu::mainMenuHasEditCommands(AppMainMenu::shared().mainMenu());
    };
    h.installFreshMainMenu = [] { AppMainMenu::shared().installFreshMainMenu(); };
    return h;
}

} // namespace

ActivationPolicy &ActivationPolicy::shared()
{
    static ActivationPolicy *instance = new ActivationPolicy(realHooks());
    return *instance;
}

ActivationPolicy::ActivationPolicy(Hooks hooks, QObject *parent)
    : QObject(parent)
    , m_hooks(std::move(hooks))
{
}

void ActivationPolicy::setPolicy(Policy policy)
{
    if (m_policy == policy)
        return;
    m_policy = policy;
    emit policyChanged();
}

void ActivationPolicy::beginHostedModal()
{
    ++m_modalDepth;
    emit modalPresentationDepthChanged();
}

void ActivationPolicy::endHostedModal()
{
    m_modalDepth = std::max(m_modalDepth - 1, 0);
    emit modalPresentationDepthChanged();
}

bool ActivationPolicy::hasRegularAppWindow(const QList<WindowTraits> &windows,
                                           const void *ignoredWindow)
{
    for (const WindowTraits &w : windows) {
        if (ignoredWindow && w.identity == ignoredWindow)
            continue;
        if (!w.visible && !w.miniaturized)
            continue;
        if (w.level > 100)
            continue;
        if (w.nonActivatingPanel)
            continue;
        if (!w.titled)
            continue;
        return true;
    }
    return false;
}

bool ActivationPolicy::mainMenuHasEditCommands() const
{
    return m_hooks.mainMenuHasEditCommands ? m_hooks.mainMenuHasEditCommands() : true;
}

void ActivationPolicy::installFreshMainMenu()
{
    if (m_hooks.installFreshMainMenu)
        m_hooks.installFreshMainMenu();
}

void ActivationPolicy::activateApplication()
{
    if (m_hooks.activateApplication)
        m_hooks.activateApplication();
}

void ActivationPolicy::updateActivationPolicy(const void *ignoredWindow)
{
    if (m_modalDepth >= 1)
        return;
    const QList<WindowTraits> windows = m_hooks.windows ? m_hooks.windows() : QList<WindowTraits>();
    const Policy wanted = hasRegularAppWindow(windows, ignoredWindow) ? Policy::Regular
                                                                      : Policy::Accessory;
    if (m_policy == wanted) {
        if (wanted == Policy::Accessory)
            return;
        if (!mainMenuHasEditCommands())
            installFreshMainMenu();
        if (!(m_hooks.isApplicationActive && m_hooks.isApplicationActive()))
            activateApplication();
        return;
    }
    setPolicy(wanted);
    if (wanted == Policy::Accessory)
        return;
    if (!mainMenuHasEditCommands())
        installFreshMainMenu();
    activateApplication();
}

void ActivationPolicy::installActivationPolicyObservers()
{
    ApplicationFilters::install(ApplicationFilter::ActivationPolicy, this);
    updateActivationPolicy(nullptr);
}

void ActivationPolicy::scheduleUpdate()
{
    // On the next turn of the event loop: a closing window has gone by then (and counts no
    // more), one whose close was refused is still there and still counts.
    if (m_updateQueued)
        return;
    m_updateQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_updateQueued = false;
        updateActivationPolicy(nullptr);
    });
}

bool ActivationPolicy::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::WindowActivate && type != QEvent::WindowStateChange && type != QEvent::Close)
        return false;
    if (!watched->isWidgetType() || !static_cast<QWidget *>(watched)->isWindow())
        return false;
    // Menus, tool tips and the wheel overlay (popups, levels above 100, windows that never
    // take focus) are no ordinary windows: they becoming key or going away change nothing,
    // and must never pull our windows in front of the program the user works in.
    const WindowTraits t = WindowTraits::of(static_cast<QWidget *>(watched));
    if (t.titled && t.level <= 100 && !t.nonActivatingPanel)
        scheduleUpdate();   // became key, (de)miniaturised, or about to close
    return false;
}
