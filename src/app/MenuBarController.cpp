#include "ui/ProgramResources.h"
#include "app/MenuBarController.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "app/SettingsWindowController.h"
#include "model/WakeSettingsStore.h"
#include "wheel/PermissionStatus.h"

namespace {
const QString Caption = QStringLiteral(" 唤出轮盘");
const QString OpenSettings = QStringLiteral("打开设置…");
const QString OpenAccessibility = QStringLiteral("打开辅助功能设置…");
const QString Quit = QStringLiteral("退出");
} // namespace

MenuBarController &MenuBarController::shared()
{
    static MenuBarController *instance = [] {
        Sources s;
        s.wakeSummary = [] { return WakeSettingsStore::shared().settings().summaryText(); };
        s.isAccessibilityGranted = [] { return PermissionStatus::shared().isAccessibilityGranted(); };
        s.openAccessibilitySettings = [] { PermissionStatus::shared().openAccessibilitySettings(); };
        s.openSettings = [] { SettingsWindowController::shared().show(); };
        s.quit = [] { QCoreApplication::quit(); };
        return new MenuBarController(s);
    }();
    return *instance;
}

MenuBarController::MenuBarController(Sources sources, QObject *parent)
    : QObject(parent)
    , m_sources(std::move(sources))
{
    m_menu = new QMenu;
    // Built afresh each time it opens, so it always shows the current settings.
    connect(m_menu, &QMenu::aboutToShow, this, &MenuBarController::refresh);
    connect(m_menu, &QMenu::aboutToHide, this, [this] { m_shownByThisClick = false; });
    // Placed beside the icon as it shows, whoever opened it (Qt opens it at the pointer on
    // a right click).
    m_menu->installEventFilter(this);
    refresh();
}

MenuBarController::~MenuBarController()
{
    delete m_tray;
    delete m_menu;
}

void MenuBarController::setSources(Sources sources)
{
    m_sources = std::move(sources);
    refresh();
}

QStringList MenuBarController::entryTitles(const QString &wakeSummary, bool accessibilityGranted)
{
    QStringList titles{wakeSummary + Caption, OpenSettings};
    if (!accessibilityGranted)
        titles.append(OpenAccessibility);
    titles.append(QStringLiteral("-"));
    titles.append(Quit);
    return titles;
}

void MenuBarController::refresh()
{
    const QString summary = m_sources.wakeSummary ? m_sources.wakeSummary()
                                                  : QStringLiteral("未设置唤出方式");
    const bool granted = m_sources.isAccessibilityGranted ? m_sources.isAccessibilityGranted() : true;
    m_menu->clear();
    const QStringList titles = entryTitles(summary, granted);
    for (const QString &title : titles) {
        if (title == QStringLiteral("-")) {
            m_menu->addSeparator();
            continue;
        }
        QAction *a = m_menu->addAction(title);
        if (title == OpenSettings) {
            connect(a, &QAction::triggered, this, [this] {
                if (m_sources.openSettings)
                    m_sources.openSettings();
            });
        } else if (title == OpenAccessibility) {
            connect(a, &QAction::triggered, this, [this] {
                if (m_sources.openAccessibilitySettings)
                    m_sources.openAccessibilitySettings();
            });
        } else if (title == Quit) {
            connect(a, &QAction::triggered, this, [this] {
                if (m_sources.quit)
                    m_sources.quit();
            });
        } else {
            a->setEnabled(false);   // the wake caption
        }
    }
}

QPoint MenuBarController::menuPosition(const QRect &icon, const QSize &menu, const QRect &screen,
                                       const QRect &available)
{
    enum Side { Below, Above, RightOf, LeftOf };
    // The panel's edge gives the side the menu opens on: away from it.
    Side side;
    if (icon.bottom() < available.top()) {
        side = Below;
    } else if (icon.top() > available.bottom()) {
        side = Above;
    } else if (icon.right() < available.left()) {
        side = RightOf;
    } else if (icon.left() > available.right()) {
        side = LeftOf;
    } else {
        const int top = icon.top() - screen.top();
        const int bottom = screen.bottom() - icon.bottom();
        const int left = icon.left() - screen.left();
        const int right = screen.right() - icon.right();
        const int nearest = std::min({top, bottom, left, right});
        side = top == nearest ? Below : bottom == nearest ? Above : left == nearest ? RightOf : LeftOf;
    }
    const Side opposite[] = {Above, Below, LeftOf, RightOf};
    const Side across[][2] = {{RightOf, LeftOf}, {RightOf, LeftOf}, {Below, Above}, {Below, Above}};
    const Side order[] = {side, opposite[side], across[side][0], across[side][1]};

    // Along the panel the menu starts where the icon does, moved back into the area.
    const auto along = [](int start, int length, int low, int high) {
        return std::max(low, std::min(start, high - length + 1));
    };
    const int x = along(icon.left(), menu.width(), available.left(), available.right());
    const int y = along(icon.top(), menu.height(), available.top(), available.bottom());
    const auto placed = [&](Side s) {
        switch (s) {
        case Below:
            return QRect(QPoint(x, std::max(icon.bottom() + 1, available.top())), menu);
        case Above:
            return QRect(QPoint(x, std::min(icon.top(), available.bottom() + 1) - menu.height()), menu);
        case RightOf:
            return QRect(QPoint(std::max(icon.right() + 1, available.left()), y), menu);
        case LeftOf:
            return QRect(QPoint(std::min(icon.left(), available.right() + 1) - menu.width(), y), menu);
        }
        return QRect();
    };
    for (Side s : order) {
        const QRect r = placed(s);
        if (available.contains(r))
            return r.topLeft();
    }
    // A menu larger than the area: on the first side, as far into the area as it goes.
    const QRect r = placed(side);
    return QPoint(along(r.left(), r.width(), available.left(), available.right()),
                  along(r.top(), r.height(), available.top(), available.bottom()));
}

void MenuBarController::onActivated(int reason)
{
    const bool shownNow = std::exchange(m_shownByThisClick, false);
    if (reason == QSystemTrayIcon::MiddleClick || reason == QSystemTrayIcon::Unknown)
        return;
    if (m_menu->isVisible()) {
        // A click on the icon while its menu is open closes it: the open menu holds the
        // pointer and closes itself on a press outside it, and a press that came before it
        // held the pointer is told here (as a click, or as the second of a double-click).
        // The menu a right click has just opened stays.
        if (!shownNow)
            m_menu->hide();
        return;
    }
    // A left click opens the same menu as a right click; it takes its place as it shows.
    // A double-click opens nothing more.
    const QRect icon = reason == QSystemTrayIcon::Trigger ? m_tray->geometry() : QRect();
    if (icon.isValid()) {
        m_menu->popup(icon.topLeft());
        m_shownByThisClick = false;
    }
}

bool MenuBarController::eventFilter(QObject *watched, QEvent *event)
{
    // The show event comes before the menu's window is mapped: it never shows elsewhere.
    // Without the icon's place (a tray host that shows the menu itself) Qt's stays.
    if (watched == m_menu && event->type() == QEvent::Show && m_tray) {
        m_shownByThisClick = true;
        const QRect icon = m_tray->geometry();
        QScreen *screen = QGuiApplication::screenAt(icon.center());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (icon.isValid() && screen)
            m_menu->move(menuPosition(icon, m_menu->size(), screen->geometry(), screen->availableGeometry()));
    }
    return QObject::eventFilter(watched, event);
}

void MenuBarController::tell(const QString &title, const QString &text)
{
    if (m_tray && m_tray->isVisible() && QSystemTrayIcon::isSystemTrayAvailable())
        m_tray->showMessage(title, text, QSystemTrayIcon::Information, 10000);
}

bool MenuBarController::install()
{
    initProgramResources();
    if (!m_tray) {
        QIcon icon(QStringLiteral(":/icons/MenuBarIcon.svg"));
        if (icon.isNull())
            icon = QApplication::windowIcon();
        m_tray = new QSystemTrayIcon(icon);
        m_tray->setToolTip(QStringLiteral("Kestavon"));
        // A tray host that shows menus itself (a StatusNotifierItem host) gets the menu
        // from here; Qt's own tray icon opens it on a right click.
        m_tray->setContextMenu(m_menu);
        connect(m_tray, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason r) { onActivated(r); });
    }
    m_tray->show();
    const bool available = QSystemTrayIcon::isSystemTrayAvailable();
    if (!available && !m_saidNoTray) {
        m_saidNoTray = true;
        std::fprintf(stderr, "Kestavon: 桌面没有系统托盘，Kestavon 仍在运行；"
                             "再次启动 kestavon 可打开设置窗口。\n");
    }
    return available;
}
