#pragma once
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QMenu;
class QSystemTrayIcon;

// The program's permanent presence: the tray icon and its menu. The menu states how the
// wheel is woken, opens the settings, offers the input-permission settings while the
// permission is missing, and quits. Without a tray on the desktop the program keeps
// running and says so once; a second start then shows the settings window.
class MenuBarController : public QObject
{
    Q_OBJECT
public:
    struct Sources
    {
        std::function<QString()> wakeSummary;            // WheelWakeSettings::summaryText
        std::function<bool()> isAccessibilityGranted;
        std::function<void()> openSettings;
        std::function<void()> openAccessibilitySettings;
        std::function<void()> quit;
    };

    static MenuBarController &shared();
    explicit MenuBarController(Sources sources, QObject *parent = nullptr);
    ~MenuBarController() override;

    // The titles of the menu's entries, top to bottom ("-" for the divider).
    static QStringList entryTitles(const QString &wakeSummary, bool accessibilityGranted);

    // Shows the tray icon; returns whether the desktop has a tray.
    bool install();
    // Rebuilds the menu from the current wake settings and permission.
    void refresh();

    QMenu *menu() const { return m_menu; }
    QSystemTrayIcon *trayIcon() const { return m_tray; }
    // Sources are set once the services they read exist.
    void setSources(Sources sources);

private:
    Sources m_sources;
    QMenu *m_menu = nullptr;
    QSystemTrayIcon *m_tray = nullptr;
    bool m_saidNoTray = false;
};
