#pragma once
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

class QAction;
#include <QMainWindow>
class QMenu;
class QMenuBar;
class QWidget;

// The main menu of the regular application. On Linux it is the menu bar of each of our
// titled windows (settings, general settings, user manual): every window registered here
// gets its own fresh copy whenever the menu is installed. While the menu is removed (the
// shortcut recorder removes it while it records), and before it is first installed, each
// window keeps a bar of the same menus with every item off, so no key equivalent acts
// and no window's content moves. Command key equivalents are Ctrl on Linux.
class AppMainMenu : public QObject
{
    Q_OBJECT
public:
    static AppMainMenu &shared();
    explicit AppMainMenu(QObject *parent = nullptr);
    ~AppMainMenu() override;

    // A new menu bar with the program's menus. Each item carries its stored key equivalent
    // (for example "c", or "Z" for Shift) in the property "keyEquivalent" and the Linux
    // shortcut (Ctrl for Command, Alt for Option).
    static QMenuBar *buildMainMenu(QWidget *parent = nullptr);

    // Whether some submenu of the menu holds the key equivalents "c", "v", "x" and "a".
    static bool mainMenuHasEditCommands(const QMenuBar *menu);
    static QStringList keyEquivalentsOfMenuItems(const QList<QAction *> &items);

    // "CFBundleDisplayName", else "CFBundleName", else "Kestavon".
    static QString applicationName(const QVariantMap &info);
    static QString applicationName();

    // The application's main menu (none while removed).
    QMenuBar *mainMenu() const { return m_menu; }
    void installFreshMainMenu();
    void removeMainMenu();

    // Titled windows that show the main menu as their menu bar.
    void registerWindow(QMainWindow *window);

    // Makes the next ordinary window key (front to back in Qt's order of windows).
    static void cycleKeyWindow();
    static std::optional<int> indexOfKeyWindow(const QList<QWidget *> &windows);
    static QList<QWidget *> cycleCandidates();
    // Adds our open titled windows to the end of the windows menu (done when it opens).
    static void listOpenWindows(QMenu *windowMenu);

private:
    QMenuBar *m_menu = nullptr;
    QList<QPointer<QMainWindow>> m_windows;
};
