#pragma once
// A private desktop for the end-to-end tests and user journeys: Xvfb on a display of its
// own choosing, a session bus, openbox, optionally a tray host, the real program with a
// private home, and xev as the window of another application that logs what it receives.
// Every process is started in a process group of its own and ended with the fixture. The
// program's controls are found by their accessible names (accessibility bus). A failed
// test leaves a screenshot of the desktop and prints where.
#include "AccessibleControls.h"
#include "model/ActionItem.h"
#include "model/AppConfiguration.h"

#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class WheelDesktop : public ::testing::Test
{
public:
    static ActionItem note(const QString &label, const QString &content);
    static ActionItem shortcut(const QString &label, const QString &keys);
    // A configuration of one preset with the given main-ring slots (actions and folders).
    static void writeConfiguration(const QString &path, const QList<ActionItem> &actions,
                                   const SlotList &slotIDs, const QList<WheelFolder> &folders = {},
                                   const QString &presetName = QStringLiteral("默认"));

protected:
    void TearDown() override;

    // Starts Xvfb (size), a session bus, openbox and, with trayHost, a tray (trayer at the
    // top right); false on failure. These and the other steps of a start report a step
    // that failed as a test failure that names it (failedStep), so a test that stops there
    // says why.
    bool startDesktop(QSize size = {1600, 1000}, bool trayHost = false);
    // Starts the program with its data folder prepared by prepare (may be empty). Again
    // after stopProgram: the same data folder, a new run.
    bool startProgram(const std::function<void(const QString &dataDirectory)> &prepare = {});
    // Ends the program as the session does (SIGTERM); true when it quit cleanly.
    bool stopProgram();
    // Adds a failure "test desktop: <step>"; false.
    static bool failedStep(const QString &step);
    // Starts a tray host: trayer's panel on a screen edge ("top", "bottom", "left" or
    // "right", at its right or lower end); with strut, the panel keeps its strip of the
    // screen from other windows. startDesktop starts one at the top right, without.
    bool startTrayHost(const QString &edge = QStringLiteral("top"), bool strut = false);
    // Ends the tray host; true once its panel has gone. The program's icon docks in the
    // next one.
    bool stopTrayHost();
    // The tray host's panel window (empty without one).
    QString trayHostWindow() { return visibleWindow(QStringLiteral("^panel$")); }
    // The program's icon docked in the tray host (its place on the screen), when it is there.
    std::optional<QRect> trayIcon();
    std::optional<QPoint> trayIconCentre();
    // Starts xev in a window at rect and gives it the focus; its window id.
    QString startProbe(QRect rect);
    // Starts a window of another program, waits until it is shown (by name) and gives it
    // the focus; its window id. The program's first windows, which take the focus as they
    // come, have come by then (settleStartupWindows).
    QString startWindow(const QString &program, const QStringList &args, const QString &name);
    // Waits until the running program has shown its first windows (the settings window and,
    // until it has been read, the manual) and has handled their showing, the focus it asks
    // for included.
    void settleStartupWindows();
    // Everything xev printed so far.
    QString probeLog();
    int probeCount(const QString &needle);

    // Runs a program on the desktop to its end; its exit code.
    int run(const QString &program, const QStringList &args, QString *output = nullptr, int timeoutMs = 10000);
    bool xdo(const QStringList &args) { return run(QStringLiteral("xdotool"), args) == 0; }
    QString xdoOutput(const QStringList &args);

    // The overlay window when it is shown (empty when not), and its geometry.
    QString visibleOverlay();
    QRect windowGeometry(const QString &id);
    QString activeWindow();
    // A shown top-level window whose name matches the regular expression name (empty
    // when none); waitForWindow waits for one.
    QString visibleWindow(const QString &name);
    QString waitForWindow(const QString &name, int timeoutMs = 30000);

    // The program's shown controls, read from the accessibility bus.
    AccessibleControls &controls();
    // Waits for a shown control by accessible name (and role and window when given).
    std::optional<AccessibleControl> waitForControl(const QString &name, const QString &role = {},
                                                    const QString &window = {}, int timeoutMs = 30000);
    // Moves the pointer onto a control's centre with real motion and clicks it.
    bool clickControl(const QString &name, const QString &role = {}, const QString &window = {},
                      int button = 1);
    void clickAt(QPoint at, int button = 1);
    // Moves the pointer there with real motion (returns at once when it is there already).
    void moveTo(QPoint at);
    // Presses keys (xdotool key names) / types text into whatever has the focus.
    bool key(const QStringList &keys) { return xdo(QStringList{"key", "--clearmodifiers"} + keys); }
    bool type(const QString &text) { return xdo({"type", "--delay", "20", text}); }
    QImage screenshot(const QString &savePath = {});
    // Saves the desktop as it is now under the build folder's "e2e-failures" and prints the
    // path; TearDown does it for every failed test.
    QString keepScreenshot(const QString &why);

    // A drag with the mouse from one point to another in small real motions (a library row
    // onto the editor's wheel), pausing at the end so the drop target sees the pointer.
    void dragAndDrop(QPoint from, QPoint to, int button = 1);
    // The screen point in the middle of main-ring sector `sector` (of count, sector 0 at
    // 12 o'clock, clockwise) of the settings window's wheel editor, computed from the
    // editor's wheel area ("轮盘扇区") and the editor's layout.
    std::optional<QPoint> editorSectorCentre(int sector, int count = 8);
    // The settings window's library row of the action labelled label (its accessible name
    // is the label, then the details); dragLibraryRowToSector drags it by its left part (the
    // row's buttons sit on the right) onto a main-ring sector of the editor's wheel.
    std::optional<AccessibleControl> libraryRow(const QString &label, int timeoutMs = 30000);
    bool dragLibraryRowToSector(const QString &label, int sector, int count = 8);
    // The label of the action on main-ring sector `sector` of the active preset as saved in
    // a configuration file of the data folder (empty when none).
    QString savedSectorLabel(int sector, const QString &file = QStringLiteral("config.json")) const;
    // The wheel gesture a user makes over another application: the middle button pressed at
    // at, dragged toward main-ring sector `sector` (of count) and released there.
    void gestureToSector(QPoint at, int sector, int count = 8);
    // A vector of length radius pointing at clockDegrees (0 at 12 o'clock, clockwise).
    static QPoint polar(double radius, double clockDegrees);

    // Presses the middle button at from and drags through the points with real motion.
    void pressAt(QPoint from, int button = 2);
    void dragBy(QPoint delta, int steps = 4);
    void release(int button = 2);

    // Waits for a condition: true once it holds, false when it did not within timeoutMs (the
    // default is generous for a loaded two-core machine; a condition that comes returns at once).
    static bool waitUntil(const std::function<bool()> &cond, int timeoutMs = 30000);

    QStringList environment() const;
    QString dataDirectory() const;
    // The program's settings file (QSettings, INI) and one value in it; setUserSetting before
    // startProgram prepares it (e.g. the manual as already read, see skipManual).
    QString settingsFile() const;
    QVariant userSetting(const QString &key) const;
    void setUserSetting(const QString &key, const QVariant &value);
    // The user has read the manual already: it does not open at start.
    void skipManual();
    // What the program wrote to its standard error.
    QString programLog() const;
    // Where the X server, the window manager and the tray host write theirs.
    QString desktopLog() const;
    qint64 programPid() const;


    QTemporaryDir home;
    QString display;
    QPoint cursor;
    // For the program alone (startProgram): variables set over the desktop's environment,
    // and the folder it starts in (the test's own when empty).
    QList<QPair<QString, QString>> programEnvironment;
    QString programWorkingDirectory;

private:
    QProcess *spawn(const QString &program, const QStringList &args, const QString &logFile = {},
                    const std::function<void(QProcess &)> &adjust = {});
    bool startSessionBus();
    bool startWindowManager();
    std::vector<std::unique_ptr<QProcess>> m_processes;
    std::unique_ptr<AccessibleControls> m_controls;
    QString m_busAddress;
    QProcess *m_program = nullptr;
    QProcess *m_trayHost = nullptr;
    QProcess *m_probe = nullptr;
    QString m_probeLog;
};
