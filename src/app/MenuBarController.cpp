#include "ui/ProgramResources.h"
#include "app/MenuBarController.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

#include <cstdio>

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

bool MenuBarController::install()
{
    initProgramResources();
    if (!m_tray) {
        QIcon icon(QStringLiteral(":/icons/MenuBarIcon.svg"));
        if (icon.isNull())
            icon = QApplication::windowIcon();
        m_tray = new QSystemTrayIcon(icon);
        m_tray->setToolTip(QStringLiteral("Kestavon"));
        m_tray->setContextMenu(m_menu);
        // A left click opens the same menu, as the menu-bar item does.
        connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
            if (r == QSystemTrayIcon::Trigger && m_tray->geometry().isValid())
                m_menu->popup(m_tray->geometry().bottomLeft());
        });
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
