#pragma once
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

class QMenu;
class QSystemTrayIcon;

// The program's permanent presence: the tray icon and its menu. The menu states how the
// wheel is woken, opens the settings, offers the input-permission settings while the
// permission is missing, and quits. Without a tray on the desktop the program keeps
// running and says so once; a second start then shows the settings window.
// A left or right click on the icon opens the menu beside the icon, away from the panel's
// screen edge, so that no entry lies under the pointer (the second click of a double-click
// would choose it); a click on the icon while the menu is open closes it.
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

    // Where the menu (of size menu) opens for the tray icon at icon, in global coordinates:
    // beside the icon on the side away from the screen edge the icon's panel is on, so that
    // no part of the menu lies over the icon, and inside the screen's available area. The
    // panel's edge is the one whose strip the panel keeps from the available area, else the
    // screen edge nearest to the icon (for an icon in a corner: the top or bottom). Where
    // that side has no room the opposite side is taken, then the other two.
    static QPoint menuPosition(const QRect &icon, const QSize &menu, const QRect &screen,
                               const QRect &available);

    // Shows the tray icon; returns whether the desktop has a tray.
    bool install();
    // Rebuilds the menu from the current wake settings and permission.
    void refresh();
    // Tells what needs no answer (the edits kept without the data folder's lock are
    // written) in the tray icon's message, beside the panel: it takes neither the focus
    // nor a click meant for a window. Without a tray nothing is shown.
    void tell(const QString &title, const QString &text);

    QMenu *menu() const { return m_menu; }
    QSystemTrayIcon *trayIcon() const { return m_tray; }
    // Sources are set once the services they read exist.
    void setSources(Sources sources);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onActivated(int reason);

    Sources m_sources;
    QMenu *m_menu = nullptr;
    QSystemTrayIcon *m_tray = nullptr;
    bool m_saidNoTray = false;
    // The menu has just been shown by the click being handled (Qt opens it on a right
    // click itself, before it reports the click).
    bool m_shownByThisClick = false;
};
