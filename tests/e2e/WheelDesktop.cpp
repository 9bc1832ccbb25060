/*
 * Builds a private X11 desktop under a temporary home and drives the real program in it with
 * command-line tools, so a test sees what a user would see. startDesktop brings the pieces up in
 * order of need: folders, Xvfb, which names the display, then the session bus, the window manager
 * and, if asked, the tray host; startProgram comes after that. Long-lived processes are kept in
 * m_processes, while run takes short tools such as xdotool to their end, and both get their
 * variables from environment(). Waiting is polling through waitUntil without an event loop, so
 * process state is refreshed by explicit wait calls. TearDown prints what it can learn about a
 * failed test, then ends the processes in reverse order of their start.
 */
#include "support/ActionFixtures.h"
#include "WheelDesktop.h"

#include "WindowPing.h"
#include "support/XServer.h"

#include "app/AppDelegate.h"
#include "app/UserManualWindowController.h"
#include "model/WheelPreset.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSettings>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include <csignal>
#include <unistd.h>

namespace {
// Runs in the child between fork and exec. The child becomes leader of a group whose id is its own
// pid, which is what lets kill(-pid) in stopTrayHost and TearDown reach its descendants too. Only
// async-signal-safe calls belong here.
void newProcessGroup()
{
    ::setpgid(0, 0);
}
} // namespace

// Built anew on each call from the test's own environment, so it reflects display and m_busAddress
// as they are at that moment. A process keeps the variables it was started with; setting either
// member later does not reach it.
QStringList WheelDesktop::environment() const
{
    QStringList env = QProcessEnvironment::systemEnvironment().toStringList();
    const QString h = home.path();
    auto set = [&env](const QString &key, const QString &value) {
        // The inherited entry goes first, so each key set here occurs once. Matching includes the
        // equals sign: setting HOME leaves a variable like HOMEDIR alone.
        env.erase(std::remove_if(env.begin(), env.end(),
                                 [&](const QString &e) { return e.startsWith(key + QLatin1Char('=')); }),
                  env.end());
        env << key + QLatin1Char('=') + value;
    };
    set("HOME", h);
    set("XDG_DATA_HOME", h + "/data");
    set("XDG_CONFIG_HOME", h + "/config");
    set("XDG_CACHE_HOME", h + "/cache");
    set("XDG_RUNTIME_DIR", h + "/runtime");
    set("DISPLAY", display);
    set("QT_QPA_PLATFORM", "xcb");
    set("LANG", "C.UTF-8");
    // Until startSessionBus has chosen an address, the inherited variable is left as it is.
    if (!m_busAddress.isEmpty())
        set("DBUS_SESSION_BUS_ADDRESS", m_busAddress);
    // The program's controls are read from the accessibility bus, as a screen reader does.
    set("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    return env;
}

// Must stay in step with the XDG_DATA_HOME set in environment(), as settingsFile() must with
// XDG_CONFIG_HOME; otherwise tests would prepare and read files under a different home from the
// one the program is given.
QString WheelDesktop::dataDirectory() const
{
    return home.path() + "/data/Kestavon";
}

QString WheelDesktop::settingsFile() const
{
    return home.path() + "/config/Kestavon/Kestavon.conf";
}

QVariant WheelDesktop::userSetting(const QString &key) const
{
    // A missing file or key gives an invalid QVariant, which toInt() turns into 0.
    // settleStartupWindows relies on this to take a manual with no stored version as unread.
    return QSettings(settingsFile(), QSettings::IniFormat).value(key);
}

void WheelDesktop::setUserSetting(const QString &key, const QVariant &value)
{
    QSettings settings(settingsFile(), QSettings::IniFormat);
    settings.setValue(key, value);
    // Puts the value on disk before returning, so a program started next can read it.
    settings.sync();
}

// Call it before startProgram. settleStartupWindows reads the same key and stops expecting the
// manual's window once the stored version is at least 1.
void WheelDesktop::skipManual()
{
    setUserSetting(QString::fromLatin1(AppDelegate::ManualSeenVersionKey), UserManualWindowController::ManualVersion);
}

// Returns a borrowed pointer: m_processes owns the process until TearDown clears it, and the
// pointer survives growth of the vector because the elements are unique_ptrs. A program that does
// not start within 5 s gives nullptr and is not kept.
QProcess *WheelDesktop::spawn(const QString &program, const QStringList &args, const QString &logFile,
                              const std::function<void(QProcess &)> &adjust)
{
    auto process = std::make_unique<QProcess>();
    // Output nobody reads must not fill a pipe and stall the program writing it.
    if (!logFile.isEmpty()) {
        // Appending keeps the output of earlier runs when the program or openbox is started again
        // with the same log.
        process->setStandardOutputFile(logFile, QIODevice::Append);
        process->setStandardErrorFile(logFile, QIODevice::Append);
    } else {
        process->setStandardErrorFile(QProcess::nullDevice());
        // xev's standard output stays a pipe, because startProbe and probeLog read the events from
        // it.
        if (program != QLatin1String("xev"))
            process->setStandardOutputFile(QProcess::nullDevice());
    }
    process->setProgram(program);
    process->setArguments(args);
    process->setEnvironment(environment());
    process->setChildProcessModifier(newProcessGroup);
    process->setProcessChannelMode(QProcess::SeparateChannels);
    // Runs after the defaults and just before the start, so the caller can override them;
    // startProgram changes the environment and the working folder this way.
    if (adjust)
        adjust(*process);
    process->start();
    if (!process->waitForStarted(5000))
        return nullptr;
    m_processes.push_back(std::move(process));
    return m_processes.back().get();
}

// ADD_FAILURE records the failure without leaving the function. The constant false lets a caller
// report and return in one statement, or chain it after a condition with ||.
bool WheelDesktop::failedStep(const QString &step)
{
    ADD_FAILURE() << "test desktop: " << step.toStdString();
    return false;
}

bool WheelDesktop::startSessionBus()
{
    // One bus for the whole desktop, so that a program started again finds the same
    // accessibility bus and the tests can read it too.
    m_busAddress = QStringLiteral("unix:path=") + home.path() + QStringLiteral("/runtime/bus");
    // The address is already set here, so the daemon's own environment carries it too. --nofork
    // keeps the daemon as the direct child, whose pid TearDown signals; a daemon that forked away
    // would escape that.
    if (!spawn("dbus-daemon", {"--session", "--nofork", "--nopidfile", "--address=" + m_busAddress}))
        return failedStep(QStringLiteral("dbus-daemon could not be started"));
    // The socket file is the sign that the bus listens; a started process alone does not show
    // that.
    if (!waitUntil([this] { return QFileInfo::exists(home.path() + "/runtime/bus"); }, 60000))
        return failedStep(QStringLiteral("the session bus did not open within 60 s"));
    return true;
}

bool WheelDesktop::startDesktop(QSize size, bool trayHost)
{
    // The folders come first: the bus puts its socket into runtime, and the other three are the
    // XDG homes named in environment().
    for (const char *folder : {"data", "config", "cache", "runtime"})
        QDir(home.path()).mkpath(folder);
    // The XDG base directory rules ask for a runtime folder that only its owner can enter.
    QFile::setPermissions(home.path() + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Does not go through spawn, which would discard the standard output that carries the display
    // number, and display is not known yet.
    auto xvfb = std::make_unique<QProcess>();
    xvfb->setProgram("Xvfb");
    // -noreset: the server stays as it is when its last client leaves (between two tools,
    // before the window manager is up).
    xvfb->setArguments({"-displayfd", "1", "-screen", "0",
                        QStringLiteral("%1x%2x24").arg(size.width()).arg(size.height()), "-nolisten", "tcp",
                        "-noreset"});
    xvfb->setStandardErrorFile(desktopLog(), QIODevice::Append);
    xvfb->setChildProcessModifier(newProcessGroup);
    xvfb->start();
    if (!xvfb->waitForStarted(30000))
        return failedStep(QStringLiteral("Xvfb could not be started"));
    QByteArray out;
    QDeadlineTimer deadline(60000);
    // Ends on a full line, on the deadline or when the server has died. Waiting for the newline
    // matters because the number may arrive in parts.
    while (!out.contains('\n') && !deadline.hasExpired() && xvfb->state() == QProcess::Running) {
        xvfb->waitForReadyRead(100);
        out += xvfb->readAllStandardOutput();
    }
    // Stored before the output is judged, so TearDown also ends a server that named no display.
    m_processes.push_back(std::move(xvfb));
    if (!out.contains('\n'))
        return failedStep(QStringLiteral("Xvfb named no display within 60 s"));
    // The server writes only a number and a newline: "7\n" becomes ":7". From here on
    // environment() hands it to each process that is started.
    display = QStringLiteral(":") + QString::fromLatin1(out.trimmed());
    if (!startSessionBus() || !startWindowManager())
        return false;
    run("xsetroot", {"-solid", "#4d6f8f"}); // after the window manager has its root
    return !trayHost || startTrayHost();
}

bool WheelDesktop::startWindowManager()
{
    // A window manager that ends while it starts gets another go; a slow one is waited for.
    QString failure;
    for (int attempt = 0; attempt < 3; ++attempt) {
        QProcess *wm = spawn("openbox", {"--sm-disable"}, desktopLog());
        if (!wm)
            return failedStep(QStringLiteral("openbox could not be started"));
        // The liveness check lets the wait give up early when openbox has died. waitForFinished(0)
        // does not block; it makes QProcess notice the exit, without which state() would keep
        // saying Running.
        if (kvtest::waitForWindowManager(environment(), [wm] {
                wm->waitForFinished(0);
                return wm->state() != QProcess::NotRunning;
            }, 60000, &failure))
            return true;
        // Still running but not ready in time: a second openbox would compete with it for the
        // screen, so only one that has ended is tried again.
        if (wm->state() != QProcess::NotRunning)
            break;
    }
    return failedStep(QStringLiteral("openbox: ") + failure);
}

bool WheelDesktop::startTrayHost(const QString &edge, bool strut)
{
    // The tray is there once its panel shows (the panel of a tray host holds the icons).
    QProcess *tray = spawn("trayer", {"--edge", edge, "--align", "right", "--widthtype", "request", "--height", "28",
                                      "--SetDockType", "true", "--SetPartialStrut", strut ? "true" : "false"},
                           desktopLog());
    if (!tray)
        return failedStep(QStringLiteral("trayer could not be started"));
    // Remembered before the panel shows, so stopTrayHost can end a tray host whose panel is late.
    m_trayHost = tray;
    if (waitUntil([this] { return !trayHostWindow().isEmpty(); }, 60000))
        return true;
    tray->waitForFinished(0);
    QString panel;
    // Searches hidden windows as well, unlike trayHostWindow(). The message can then tell a panel
    // that was never made from one that was made but not mapped, with the map state taken from
    // xwininfo.
    const QString id = xdoOutput({"search", "--name", "^panel$"}).section('\n', 0, 0);
    if (!id.isEmpty())
        run("xwininfo", {"-id", id}, &panel);
    return failedStep(QStringLiteral("the tray host's panel did not show within 60 s (trayer %1; %2)")
                          .arg(tray->state() == QProcess::NotRunning ? QStringLiteral("has ended")
                                                                      : QStringLiteral("runs"),
                               id.isEmpty() ? QStringLiteral("no panel window")
                                            : QStringLiteral("panel window ") + id + QLatin1Char(' ')
                                                  + panel.section(QStringLiteral("Map State:"), 1, 1).section('\n', 0, 0).trimmed()));
}

bool WheelDesktop::startProgram(const std::function<void(const QString &)> &prepare)
{
    // The folder exists before prepare runs, so prepare can write files into it straight away.
    QDir().mkpath(dataDirectory());
    if (prepare)
        prepare(dataDirectory());
    m_program = spawn(QStringLiteral(KESTAVON_BINARY), {}, home.path() + "/program.log", [this](QProcess &p) {
        QStringList env = p.environment();
        // Laid over the finished desktop environment with the same remove-then-add step, so a test
        // can replace even HOME or DISPLAY for the program alone.
        for (const auto &[name, value] : std::as_const(programEnvironment)) {
            env.erase(std::remove_if(env.begin(), env.end(),
                                     [&](const QString &e) { return e.startsWith(name + QLatin1Char('=')); }),
                      env.end());
            env << name + QLatin1Char('=') + value;
        }
        p.setEnvironment(env);
        if (!programWorkingDirectory.isEmpty())
            p.setWorkingDirectory(programWorkingDirectory);
    });
    if (!m_program)
        return failedStep(QStringLiteral("the program could not be started"));
    // The overlay window exists (unmapped) once the wake controllers are armed.
    const bool armed = waitUntil([this] {
        QString out;
        run("xdotool", {"search", "--name", "^Kestavon Wheel$"}, &out);
        // The search leaves out --onlyvisible because the overlay is not mapped yet. A program
        // that has ended stops the wait too, instead of using up the 60 s.
        return !out.trimmed().isEmpty() || programPid() == 0;
    }, 60000);
    // Checked before armed, since the wait also returns true when the program has died.
    if (programPid() == 0)
        return failedStep(QStringLiteral("the program ended while it started"));
    return armed || failedStep(QStringLiteral("the program made no wheel window within 60 s"));
}

// The signal goes to the program alone, not to its group as in stopTrayHost. Only a normal exit
// with code 0 counts as clean; each other outcome is reported with its own message.
bool WheelDesktop::stopProgram()
{
    if (!m_program || m_program->state() == QProcess::NotRunning)
        return failedStep(QStringLiteral("no program to stop: it has ended"));
    ::kill(pid_t(m_program->processId()), SIGTERM);
    const bool ended = m_program->waitForFinished(60000);
    const bool clean = ended && m_program->exitStatus() == QProcess::NormalExit && m_program->exitCode() == 0;
    if (!ended)
        failedStep(QStringLiteral("the program did not end within 60 s of SIGTERM"));
    else if (!clean)
        failedStep(m_program->exitStatus() == QProcess::CrashExit
                       ? QStringLiteral("the program crashed on SIGTERM")
                       : QStringLiteral("the program ended on SIGTERM with code %1").arg(m_program->exitCode()));
    // Forgotten even when it did not end in time, so programPid() gives 0 from now on. The process
    // is still in m_processes, where TearDown ends it.
    m_program = nullptr;
    return clean;
}

bool WheelDesktop::stopTrayHost()
{
    if (!m_trayHost || m_trayHost->state() == QProcess::NotRunning)
        return failedStep(QStringLiteral("no tray host to stop: it has ended"));
    ::kill(-pid_t(m_trayHost->processId()), SIGTERM);
    if (!m_trayHost->waitForFinished(30000))
        return failedStep(QStringLiteral("the tray host did not end within 30 s of SIGTERM"));
    m_trayHost = nullptr;
    // The end of the process and the loss of its window are separate events: the X server removes
    // the panel once it has seen the connection close.
    return waitUntil([this] { return trayHostWindow().isEmpty(); })
           || failedStep(QStringLiteral("the tray host's panel stayed after it ended"));
}

std::optional<QRect> WheelDesktop::trayIcon()
{
    // A small window of the program's class: the icon docked in the tray host.
    QString tree;
    run("xwininfo", {"-root", "-tree"}, &tree);
    // Takes width, height and the absolute position from an xwininfo tree line, skipping the
    // offset within the parent. "24x24+2+2  +1500+4" gives a 24 by 24 icon at 1500,4. An absolute
    // coordinate left of or above the screen is written as +-5, hence the optional minus.
    static const QRegularExpression geometry(
        QStringLiteral("\\)\\s+(\\d+)x(\\d+)[+-]\\d+[+-]\\d+\\s+\\+(-?\\d+)\\+(-?\\d+)"));
    for (const QString &line : tree.split('\n')) {
        if (!line.contains(QStringLiteral("(\"kestavon\" \"Kestavon\")")))
            continue;
        const QRegularExpressionMatch m = geometry.match(line);
        // The program's larger windows bear the same class; the limit of 64 pixels each way tells
        // the icon from them. The first match wins.
        if (m.hasMatch() && m.captured(1).toInt() <= 64 && m.captured(2).toInt() <= 64)
            return QRect(m.captured(3).toInt(), m.captured(4).toInt(), m.captured(1).toInt(), m.captured(2).toInt());
    }
    return std::nullopt;
}

std::optional<QPoint> WheelDesktop::trayIconCentre()
{
    const std::optional<QRect> icon = trayIcon();
    if (!icon)
        return std::nullopt;
    return QPoint(icon->x() + icon->width() / 2, icon->y() + icon->height() / 2);
}

QString WheelDesktop::desktopLog() const
{
    return home.path() + "/desktop.log";
}

QString WheelDesktop::programLog() const
{
    QFile f(home.path() + "/program.log");
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

qint64 WheelDesktop::programPid() const
{
    // The program this desktop started, by the id it got: never another run's program or
    // the user's own Kestavon. The waits here run no event loop, so look for its end now.
    if (!m_program)
        return 0;
    if (m_program->state() != QProcess::NotRunning)
        m_program->waitForFinished(0);
    // Both a program forgotten by stopProgram and one that has ended give 0, which callers read as
    // "not running".
    return m_program->state() == QProcess::NotRunning ? 0 : m_program->processId();
}

QString WheelDesktop::startProbe(QRect rect)
{
    const QString id = startWindow("xev", {"-geometry", QStringLiteral("%1x%2+%3+%4").arg(rect.width()).arg(rect.height()).arg(rect.x()).arg(rect.y()),
                                           "-event", "button", "-event", "keyboard"},
                                   "^Event Tester$");
    m_probe = m_processes.empty() ? nullptr : m_processes.back().get();
    if (m_probe)
        QObject::connect(m_probe, &QProcess::readyReadStandardOutput, m_probe,
                         [this] { m_probeLog += QString::fromLocal8Bit(m_probe->readAllStandardOutput()); });
    return id;
}

QString WheelDesktop::startWindow(const QString &program, const QStringList &args, const QString &name)
{
    if (!spawn(program, args))
        return {};
    QString id;
    waitUntil([&] {
        id = xdoOutput({"search", "--onlyvisible", "--name", name}).section('\n', 0, 0);
        return !id.isEmpty();
    });
    if (id.isEmpty())
        return id;
    // The program's first windows come to the front as they show: the window comes to the
    // front once they have.
    settleStartupWindows();
    // Asking for activation and getting it are separate steps, so each try checks which window is
    // active before another is made. A window that is already active needs no request.
    for (int attempt = 0; attempt < 3 && activeWindow() != id; ++attempt) {
        xdo({"windowactivate", "--sync", id});
        waitUntil([&] { return activeWindow() == id; }, 10000);
    }
    return id;
}

void WheelDesktop::settleStartupWindows()
{
    if (programPid() == 0)
        return;
    // The settings window and, until it has been read, the manual: shown 0.4 s after the
    // start. A window of the program's stays once made, shown or not; small windows of the
    // program (its client leader, the icon in the tray) bear the settings window's name too.
    QStringList names = {QStringLiteral("^Kestavon$")};
    // The manual's window is expected only while it is unread; waiting for it otherwise would use
    // up the whole timeout.
    if (userSetting(QString::fromLatin1(AppDelegate::ManualSeenVersionKey)).toInt() < 1)
        names << QStringLiteral("^用户手册$");
    for (const QString &name : std::as_const(names)) {
        // Finds the first large window of that name, mapped or not, so one that was shown and
        // closed again still counts. The anchors in the name keep "Kestavon Wheel" out of a search
        // for "Kestavon".
        const auto made = [&] {
            const QStringList ids =
                xdoOutput({"search", "--name", name}).split('\n', Qt::SkipEmptyParts);
            for (const QString &id : ids) {
                const QRect frame = windowGeometry(id);
                if (frame.width() > 64 && frame.height() > 64)
                    return id;
            }
            return QString();
        };
        QString id;
        // The assignment keeps the id that ended the wait. An empty one means that the program has
        // ended or made no such window in time; this returns without a failure and leaves the
        // verdict to the test.
        if (!waitUntil([&] { return !(id = made()).isEmpty() || programPid() == 0; }) || id.isEmpty())
            return;
        // A shown window: the program brings it to the front once it has seen it mapped, and
        // answers a ping only after that. A hidden one was shown and handled long before.
        const QStringList shown =
            xdoOutput({"search", "--onlyvisible", "--name", name}).split('\n', Qt::SkipEmptyParts);
        if (shown.contains(id) && !pingWindow(display, id.toULong(), 30000))
            failedStep(QStringLiteral("the program did not answer a ping of its window \"%1\" within 30 s").arg(name));
    }
}

QString WheelDesktop::probeLog()
{
    if (m_probe) {
        m_probe->waitForReadyRead(50);
        // The wait above can emit readyReadStandardOutput, whose handler from startProbe has then
        // already taken the bytes. Reading removes them from the buffer, so this picks up only
        // what is left and nothing is logged twice.
        m_probeLog += QString::fromLocal8Bit(m_probe->readAllStandardOutput());
    }
    return m_probeLog;
}

// Counts over the whole log since xev started. To see whether something new arrived, compare the
// counts before and after.
int WheelDesktop::probeCount(const QString &needle)
{
    return int(probeLog().count(needle));
}

// Gives -1 when the tool could not start, ran past timeoutMs or crashed, and its exit code
// otherwise. output is written only when the tool ended in time, so callers pass an empty string
// and read "nothing" from it after a timeout.
int WheelDesktop::run(const QString &program, const QStringList &args, QString *output, int timeoutMs)
{
    QProcess p;
    p.setProgram(program);
    p.setArguments(args);
    p.setEnvironment(environment());
    p.start();
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        // Collects the killed process before the QProcess goes out of scope.
        p.waitForFinished(1000);
        return -1;
    }
    if (output)
        *output = QString::fromLocal8Bit(p.readAllStandardOutput());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Ignores the exit code: a search without a match prints nothing, and callers test for the empty
// string.
QString WheelDesktop::xdoOutput(const QStringList &args)
{
    QString out;
    run("xdotool", args, &out);
    return out.trimmed();
}

QString WheelDesktop::visibleWindow(const QString &name)
{
    // Several windows may match; the first id printed is used.
    return xdoOutput({"search", "--onlyvisible", "--name", name}).section('\n', 0, 0);
}

QString WheelDesktop::waitForWindow(const QString &name, int timeoutMs)
{
    QString id;
    waitUntil([&] { return !(id = visibleWindow(name)).isEmpty(); }, timeoutMs);
    return id;
}

AccessibleControls &WheelDesktop::controls()
{
    // Made on first use, because the bus address is known only after startSessionBus. The same
    // object then serves until TearDown.
    if (!m_controls)
        m_controls = std::make_unique<AccessibleControls>(m_busAddress);
    return *m_controls;
}

std::optional<AccessibleControl> WheelDesktop::waitForControl(const QString &name, const QString &role,
                                                              const QString &window, int timeoutMs)
{
    std::optional<AccessibleControl> found;
    waitUntil([&] {
        found = controls().find(name, role, window);
        // A control can be on the bus before it has a place on the screen. Waiting for a non-empty
        // rectangle gives callers a point they can click.
        return found.has_value() && !found->rect.isEmpty();
    }, timeoutMs);
    // After a timeout, found may still hold a control without an area. Dropping it means a
    // returned control has a usable rectangle.
    if (found && found->rect.isEmpty())
        found.reset();
    return found;
}

bool WheelDesktop::clickControl(const QString &name, const QString &role, const QString &window, int button)
{
    const auto control = waitForControl(name, role, window);
    if (!control) {
        // Only prints: the false result is the test's to check.
        std::printf("no shown control named \"%s\"%s\n", qPrintable(name),
                    role.isEmpty() ? "" : qPrintable(QStringLiteral(" (%1)").arg(role)));
        return false;
    }
    clickAt(control->rect.center(), button);
    return true;
}

void WheelDesktop::clickAt(QPoint at, int button)
{
    moveTo(at);
    // Methods that press or drag keep cursor up to date; moveTo itself does not touch it.
    cursor = at;
    xdo({"click", QString::number(button)});
}

QString WheelDesktop::visibleOverlay()
{
    return visibleWindow("^Kestavon Wheel$");
}

QRect WheelDesktop::windowGeometry(const QString &id)
{
    QString out;
    run("xwininfo", {"-id", id}, &out);
    auto field = [&](const QString &name) {
        const int at = out.indexOf(name);
        // A missing field counts as 0, so a window that has gone yields an empty rectangle, which
        // the size check in settleStartupWindows turns down.
        return at < 0 ? 0 : out.mid(at + name.size()).section('\n', 0, 0).trimmed().toInt();
    };
    return QRect(field("Absolute upper-left X:"), field("Absolute upper-left Y:"), field("Width:"), field("Height:"));
}

QString WheelDesktop::activeWindow()
{
    return xdoOutput({"getactivewindow"});
}

QImage WheelDesktop::screenshot(const QString &savePath)
{
    const QString path = savePath.isEmpty() ? home.path() + "/shot.png" : savePath;
    run("import", {"-window", "root", path}, nullptr, 20000);
    // The picture passes through the file; one that cannot be loaded gives a null QImage.
    return QImage(path);
}

void WheelDesktop::moveTo(QPoint at)
{
    // "--sync" waits for a motion, and there is none when the pointer is there already.
    const QString where = xdoOutput({"getmouselocation", "--shell"});
    // The newline in the pattern makes the number match in full: "X=16\n" is not found in
    // "X=160\n". Without this check, --sync could wait for a motion that never comes.
    if (where.contains(QStringLiteral("X=%1\n").arg(at.x())) && where.contains(QStringLiteral("Y=%1\n").arg(at.y())))
        return;
    xdo({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())});
}

QString WheelDesktop::keepScreenshot(const QString &why)
{
    const auto *test = ::testing::UnitTest::GetInstance()->current_test_info();
    // There is no current test outside a running one, so the name falls back to "e2e".
    const QString name = test ? QStringLiteral("%1.%2").arg(test->test_suite_name(), test->name()) : QStringLiteral("e2e");
    QDir().mkpath(QStringLiteral(KV_E2E_SHOT_DIR));
    const QString path = QStringLiteral(KV_E2E_SHOT_DIR "/%1-%2.png").arg(name, why);
    // An old picture of the same name goes first, so a failed capture cannot pass for the present
    // state.
    QFile::remove(path);
    screenshot(path);
    std::printf("screenshot (%s): %s\n", qPrintable(why), qPrintable(path));
    std::fflush(stdout);
    return path;
}

void WheelDesktop::dragAndDrop(QPoint from, QPoint to, int button)
{
    moveTo(from);
    xdo({"mousedown", QString::number(button)});
    // Past the toolkit's drag distance first, then on to the target in steps.
    moveTo(from + QPoint(12, 12));
    QThread::msleep(100);
    const int steps = 12;
    for (int i = 1; i <= steps; ++i) {
        // Steps run from the 12-pixel offset to the target. From 100,100 to 340,220 the rest is
        // 228,108, so the first step lands on 131,121 and the twelfth on 340,220 exactly. These
        // moves go without --sync, so a step that changes nothing cannot block.
        const QPoint p = from + QPoint(12, 12) + (to - from - QPoint(12, 12)) * i / steps;
        xdo({"mousemove", QString::number(p.x()), QString::number(p.y())});
        QThread::msleep(25);
    }
    // A last small move on the target: the drop site answers the latest position.
    xdo({"mousemove", QString::number(to.x() + 1), QString::number(to.y())});
    QThread::msleep(150);
    xdo({"mousemove", QString::number(to.x()), QString::number(to.y())});
    QThread::msleep(150);
    xdo({"mouseup", QString::number(button)});
    cursor = to;
}

std::optional<QPoint> WheelDesktop::editorSectorCentre(int sector, int count)
{
    const auto area = waitForControl(QStringLiteral("轮盘扇区"));
    if (!area)
        return std::nullopt;
    // The editor draws the 424-pixel wheel canvas at the window's preview scale, centred
    // across its area and 20 pixels below the area's top (lower when the area is taller);
    // the ring lies between radii 48 and 128 of the canvas. The scale is the window's; the
    // largest that fits the area stands in for it: where they differ the point is at most
    // about 10 pixels off, well inside a sector.
    const QRect r = area->rect;
    // The scale is held between 0.2 and 1. An area of 212 by 444 gives min(1, 0.5, 1) = 0.5: the
    // canvas takes 212 pixels of height and 212 stay free below the 20-pixel margin. Half of those
    // go above it, so the centre is 106 + 20 + 106 = 232 below the area's top.
    const double scale = std::min({1.0, std::max(0.2, r.width() / 424.0), std::max(0.2, (r.height() - 20) / 424.0)});
    const double free = r.height() - 424 * scale - 20;
    const QPointF centre(r.x() + r.width() / 2.0, r.y() + (free >= 0 ? free / 2 : 0) + 20 + 212 * scale);
    // 88 is midway between the ring's radii 48 and 128. The half added to the sector aims at its
    // middle: sector 0 of 8 spans 0 to 45 degrees, so the point lies at 22.5.
    return centre.toPoint() + polar(88 * scale, (sector + 0.5) * 360.0 / count);
}

std::optional<AccessibleControl> WheelDesktop::libraryRow(const QString &label, int timeoutMs)
{
    std::optional<AccessibleControl> row;
    waitUntil([&] {
        // The label must be the whole name or be followed by the separator, so looking for "Copy"
        // does not find a row called "Copy path".
        row = controls().find([&](const AccessibleControl &c) {
            return c.role == QStringLiteral("list item") && !c.rect.isEmpty()
                && (c.name == label || c.name.startsWith(label + QStringLiteral("，")));
        });
        return row.has_value();
    }, timeoutMs);
    return row;
}

bool WheelDesktop::dragLibraryRowToSector(const QString &label, int sector, int count)
{
    const auto row = libraryRow(label);
    const auto target = editorSectorCentre(sector, count);
    if (!row || !target)
        return false;
    // Grabs the row 40 pixels in, or a quarter of its width if that is less: 40 for a row 400
    // wide, 25 for one 100 wide. True means that the drag was made; whether the drop took effect
    // shows in savedSectorLabel.
    dragAndDrop(QPoint(row->rect.left() + std::min(40, row->rect.width() / 4), row->rect.center().y()), *target);
    return true;
}

// Reads the file afresh on each call, so it can be polled with waitUntil until the program has
// saved. A file that cannot be read or decoded gives the same empty string as an empty slot.
QString WheelDesktop::savedSectorLabel(int sector, const QString &file) const
{
    QFile f(dataDirectory() + QLatin1Char('/') + file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const auto config = AppConfiguration::decode(f.readAll());
    if (!config || config.value().wheelPresets.isEmpty())
        return {};
    const SlotList slotIDs = config.value().activeWheelPreset().layout.slotIDs;
    // The list may be shorter than the sector number asked for, and an entry may hold no id.
    if (sector >= slotIDs.size() || !slotIDs.at(sector))
        return {};
    // The configuration's own actions are tried first; an id not found there is looked up among
    // the notes.
    if (const auto action = config.value().actionForSlot(slotIDs.at(sector)))
        return action->label;
    // Sticky notes are shared by every profile and kept in a file of their own.
    QFile notesFile(dataDirectory() + QStringLiteral("/sticky-notes.json"));
    if (!notesFile.open(QIODevice::ReadOnly))
        return {};
    const auto notes = ActionItem::listFromJson(QJsonDocument::fromJson(notesFile.readAll()).array());
    if (notes) {
        for (const ActionItem &n : notes.value())
            if (n.id == *slotIDs.at(sector))
                return n.label;
    }
    return {};
}

void WheelDesktop::gestureToSector(QPoint at, int sector, int count)
{
    pressAt(at);
    // For sector 2 of 8 the angle is 112.5 degrees and the offset 83,34: to the right and slightly
    // down. The motion comes before the wait for the overlay, while the button is held.
    dragBy(polar(90, (sector + 0.5) * 360.0 / count), 5);
    waitUntil([this] { return !visibleOverlay().isEmpty(); }, 5000);
    // Done even when the overlay never showed, so the button does not stay pressed for what
    // follows.
    release();
}

QPoint WheelDesktop::polar(double radius, double clockDegrees)
{
    // Cosine and sine count from 3 o'clock, so a quarter turn is taken off. Screen y grows
    // downward, which makes rising angles run clockwise: with radius 100, 0 degrees gives 0,-100
    // and 90 degrees gives 100,0.
    const double a = clockDegrees * std::numbers::pi / 180 - std::numbers::pi / 2;
    return QPoint(int(std::lround(radius * std::cos(a))), int(std::lround(radius * std::sin(a))));
}

void WheelDesktop::pressAt(QPoint from, int button)
{
    moveTo(from);
    cursor = from;
    xdo({"mousedown", QString::number(button)});
}

void WheelDesktop::dragBy(QPoint delta, int steps)
{
    // Real motion events, in small steps.
    QPoint done;
    for (int i = 1; i <= steps; ++i) {
        const QPoint target = delta * i / steps;
        // Each step is the difference between rounded totals, so rounding errors do not add up. A
        // delta of 10 in 4 steps has the targets 3, 5, 8 and 10 and moves by 3, 2, 3 and 2.
        const QPoint step = target - done;
        done = target;
        // The double dash keeps xdotool from reading a negative offset as an option.
        xdo({"mousemove_relative", "--", QString::number(step.x()), QString::number(step.y())});
    }
    cursor += delta;
}

void WheelDesktop::release(int button)
{
    xdo({"mouseup", QString::number(button)});
}

bool WheelDesktop::waitUntil(const std::function<bool()> &cond, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // The condition is tested at least once, even with a timeout of 0, and once more after the
    // last sleep. Time is looked at only between tests, so a slow condition can run past the
    // deadline.
    while (!cond()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(30);
    }
    return true;
}

void WheelDesktop::TearDown()
{
    // Without a display there is no server to take a picture of, and the steps below would only
    // fail in turn.
    if (HasFailure() && !display.isEmpty()) {
        keepScreenshot(QStringLiteral("failure"));
        // What a screen reader would have found: the names to look for.
        std::printf("shown controls:\n");
        QList<AccessibleControl> shown;
        // A short limit, because the program may have gone and then no control will appear.
        waitUntil([&] { return !(shown = controls().shownControls()).isEmpty(); }, 3000);
        for (const AccessibleControl &c : shown)
            std::printf("  \"%s\" (%s) in \"%s\" at %d,%d %dx%d\n", qPrintable(c.name), qPrintable(c.role),
                        qPrintable(c.window), c.rect.x(), c.rect.y(), c.rect.width(), c.rect.height());
        // The waits here run no event loop: the program's end is looked for now.
        if (programPid() == 0 && m_program)
            std::printf("the program has ended: %s\n",
                        m_program->exitStatus() == QProcess::CrashExit
                            ? "crashed or was killed by a signal"
                            : qPrintable(QStringLiteral("exited with code %1").arg(m_program->exitCode())));
        else if (m_program)
            std::printf("the program still runs\n");
        const QString log = programLog();
        std::printf("program log (last lines):\n%s\n", qPrintable(log.right(3000)));
        QFile desktop(desktopLog());
        if (desktop.open(QIODevice::ReadOnly))
            std::printf("desktop log (last lines):\n%s\n", qPrintable(QString::fromLocal8Bit(desktop.readAll()).right(1500)));
    }
    // Goes before the bus daemon is ended, while the address it was made with still works.
    m_controls.reset();
    // The program first (it releases its grab), then the desktop.
    for (auto it = m_processes.rbegin(); it != m_processes.rend(); ++it) {
        QProcess *p = it->get();
        if (p->state() == QProcess::NotRunning)
            continue;
        ::kill(-pid_t(p->processId()), SIGTERM);
        // Each process gets 3 s to end by itself before its whole group is killed, then 2 s to be
        // collected.
        if (!p->waitForFinished(3000)) {
            ::kill(-pid_t(p->processId()), SIGKILL);
            p->waitForFinished(2000);
        }
    }
    // Destroys the processes, so m_program, m_trayHost and m_probe must not be used after this.
    // googletest makes a new fixture for each test, which starts with empty pointers.
    m_processes.clear();
}

ActionItem WheelDesktop::note(const QString &label, const QString &content)
{
    return kvtest::stickyNote(label, content);
}

ActionItem WheelDesktop::shortcut(const QString &label, const QString &keys)
{
    ActionItem a;
    // Each call makes a new id. Keep the returned item and put its id into slotIDs; a second call
    // with the same texts is another action.
    a.id = QUuid::createUuid();
    a.type = ActionType::shortcut;
    a.label = label;
    a.shortcut = keys;
    a.icon = QStringLiteral("keyboard");
    return a;
}

void WheelDesktop::writeConfiguration(const QString &path, const QList<ActionItem> &actions,
                                      const SlotList &slotIDs, const QList<WheelFolder> &folders,
                                      const QString &presetName)
{
    AppConfiguration c;
    c.actions = actions;
    WheelPreset preset;
    preset.id = QUuid::createUuid();
    preset.name = presetName;
    preset.layout.sectorCount = 8;
    preset.layout.slotIDs = slotIDs;
    // Fills up with empty slots to the eight of sectorCount: three given ids are followed by five
    // empty ones. A longer list is left as it is.
    while (preset.layout.slotIDs.size() < 8)
        preset.layout.slotIDs.append(std::nullopt);
    preset.folders = folders;
    c.wheelPresets = {preset};
    // Marks the only preset as the active one, which is where savedSectorLabel looks.
    c.activeWheelPresetID = preset.id;
    // The folder may not exist yet when a configuration is written before the first startProgram.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(c.encoded());
}
