/*
 * Builds a throwaway X desktop out of child processes and drives it with command-line tools such
 * as xdotool, xprop and xwininfo. startDesktop has to come first: it fills display, which
 * environment() hands to whatever spawn and run start later. spawn keeps long-lived processes in
 * m_processes in the order they started, and TearDown walks that list backwards; run is for tools
 * that finish by themselves. Results are read back through window searches, the probe's log and
 * screenshots, and waitUntil polls where another process needs time to react.
 */
#include "wheel_desktop.h"

#include "model/WheelPreset.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>

#include <csignal>
#include <unistd.h>

namespace {
// Runs in the child between fork and exec, so it has to stay with plain system calls. As leader of
// a new group the child has a group id equal to its pid, which is what lets kill(-pid) reach its
// descendants too, such as the program below dbus-run-session.
void newProcessGroup()
{
    ::setpgid(0, 0);
}
} // namespace

QStringList WheelDesktop::environment() const
{
    QStringList env = QProcessEnvironment::systemEnvironment().toStringList();
    const QString h = home.path();
    // The old entry goes before the new one is added, as two entries for one key would leave it
    // open which one a program reads. The '=' in the prefix keeps HOME from matching a longer name
    // that merely begins with it.
    auto set = [&env](const QString &key, const QString &value) {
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
    return env;
}

QString WheelDesktop::dataDirectory() const
{
    return home.path() + "/data/Kestavon";
}

// The returned process belongs to m_processes and is valid until TearDown clears that list. Null
// means it did not start within five seconds; it is then not kept.
QProcess *WheelDesktop::spawn(const QString &program, const QStringList &args, const QString &logFile)
{
    auto process = std::make_unique<QProcess>();
    // Output nobody reads must not fill a pipe and stall the program writing it.
    if (!logFile.isEmpty()) {
        process->setStandardOutputFile(logFile, QIODevice::Append);
        process->setStandardErrorFile(logFile, QIODevice::Append);
    } else {
        process->setStandardErrorFile(QProcess::nullDevice());
        // xev's output stays a pipe because probeLog reads it.
        if (program != QLatin1String("xev"))
            process->setStandardOutputFile(QProcess::nullDevice());
    }
    process->setProgram(program);
    process->setArguments(args);
    process->setEnvironment(environment());
    process->setChildProcessModifier(newProcessGroup);
    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->start();
    if (!process->waitForStarted(5000))
        return nullptr;
    m_processes.push_back(std::move(process));
    return m_processes.back().get();
}

bool WheelDesktop::startDesktop(QSize size)
{
    for (const char *folder : {"data", "config", "cache", "runtime"})
        QDir(home.path()).mkpath(folder);
    QFile::setPermissions(home.path() + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Not started through spawn, which would discard the standard output: with -displayfd 1 Xvfb
    // picks a free display number and writes it there.
    auto xvfb = std::make_unique<QProcess>();
    xvfb->setProgram("Xvfb");
    xvfb->setArguments({"-displayfd", "1", "-screen", "0",
                        QStringLiteral("%1x%2x24").arg(size.width()).arg(size.height()), "-nolisten", "tcp"});
    xvfb->setChildProcessModifier(newProcessGroup);
    xvfb->start();
    if (!xvfb->waitForStarted(5000))
        return false;
    QByteArray out;
    QDeadlineTimer deadline(10000);
    // The number can arrive in pieces, so reading goes on to the newline that ends it; "99\n" then
    // becomes ":99".
    while (!out.contains('\n') && !deadline.hasExpired()) {
        xvfb->waitForReadyRead(100);
        out += xvfb->readAllStandardOutput();
    }
    if (!out.contains('\n'))
        return false;
    display = QStringLiteral(":") + QString::fromLatin1(out.trimmed());
    // First in the list, so TearDown ends it last, after the clients that draw on it.
    m_processes.push_back(std::move(xvfb));
    // The window manager is ready once it announces itself on the root window; a slow
    // start on a busy machine gets another try.
    for (int attempt = 0; attempt < 3; ++attempt) {
        QProcess *wm = spawn("openbox", {"--sm-disable"});
        if (!wm)
            return false;
        // The exit code is not enough, since xprop can succeed without finding the property; the
        // output must name a window as well.
        if (waitUntil([this] {
                QString out;
                return run("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}, &out) == 0 && out.contains("window id");
            }, 10000)) {
            run("xsetroot", {"-solid", "#4d6f8f"}); // after the window manager has its root
            return true;
        }
        ::kill(-pid_t(wm->processId()), SIGKILL);
        // The killed attempt stays in m_processes, where TearDown passes over it once it is no
        // longer running. Waiting here lets it give up the root window before the next one asks
        // for it.
        wm->waitForFinished(2000);
    }
    return false;
}

bool WheelDesktop::startProgram(const std::function<void(const QString &)> &prepare)
{
    QDir().mkpath(dataDirectory());
    // Runs before the program is spawned, so that files written here are in place when it starts.
    if (prepare)
        prepare(dataDirectory());
    m_program = spawn("dbus-run-session", {"--", QStringLiteral(KESTAVON_BINARY)}, home.path() + "/program.log");
    if (!m_program)
        return false;
    // The overlay window exists (unmapped) once the wake controllers are armed.
    return waitUntil([this] {
        QString out;
        run("xdotool", {"search", "--name", "^Kestavon Wheel$"}, &out);
        return !out.trimmed().isEmpty();
    }, 20000);
}

QString WheelDesktop::programLog() const
{
    QFile f(home.path() + "/program.log");
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

qint64 WheelDesktop::programPid() const
{
    QString out;
    // -f matches the whole command line and the ^ ties it to the start, which leaves out
    // dbus-run-session, whose line has the binary's path further on. -n takes the newest match.
    // Without a match the output is empty and the result is 0.
    const_cast<WheelDesktop *>(this)->run("pgrep", {"-f", "-n", QStringLiteral("^") + QStringLiteral(KESTAVON_BINARY)}, &out);
    return out.trimmed().toLongLong();
}

QString WheelDesktop::startProbe(QRect rect)
{
    // A rect at (10, 20) of 300 by 200 becomes "300x200+10+20".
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
    // The program opens its own windows shortly after it starts; the probe must be in
    // front once they are up, and stay there.
    for (int attempt = 0; attempt < 8; ++attempt) {
        xdo({"windowactivate", "--sync", id});
        waitUntil([&] { return activeWindow() == id; }, 2000);
        // The pause gives a late window time to take the focus; the second look then tells whether
        // this one kept it or has to be activated again.
        QThread::msleep(700);
        if (activeWindow() == id)
            break;
    }
    return id;
}

QString WheelDesktop::probeLog()
{
    if (m_probe) {
        // startProbe's signal handler appends to the same string. Reading takes the bytes out of
        // the process's buffer, so no output is counted twice whichever of the two gets it.
        m_probe->waitForReadyRead(50);
        m_probeLog += QString::fromLocal8Bit(m_probe->readAllStandardOutput());
    }
    return m_probeLog;
}

int WheelDesktop::probeCount(const QString &needle)
{
    return int(probeLog().count(needle));
}

// -1 stands alike for a timeout, a program that did not start and a crash. In the first two cases
// output is left untouched, so callers begin with an empty string.
int WheelDesktop::run(const QString &program, const QStringList &args, QString *output, int timeoutMs)
{
    QProcess p;
    p.setProgram(program);
    p.setArguments(args);
    p.setEnvironment(environment());
    p.start();
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(1000);
        return -1;
    }
    if (output)
        *output = QString::fromLocal8Bit(p.readAllStandardOutput());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// The exit code is dropped: a search that finds nothing simply gives an empty string, which
// callers take as no window.
QString WheelDesktop::xdoOutput(const QStringList &args)
{
    QString out;
    run("xdotool", args, &out);
    return out.trimmed();
}

QString WheelDesktop::visibleWindow(const QString &name)
{
    return xdoOutput({"search", "--onlyvisible", "--name", name}).section('\n', 0, 0);
}

QString WheelDesktop::visibleOverlay()
{
    return visibleWindow("^Kestavon Wheel$");
}

QRect WheelDesktop::windowGeometry(const QString &id)
{
    QString out;
    run("xwininfo", {"-id", id}, &out);
    // Takes the rest of the line after the label, so "Width: 424" gives 424; a label that is
    // missing gives 0.
    auto field = [&](const QString &name) {
        const int at = out.indexOf(name);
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
    return QImage(path);
}

void WheelDesktop::pressAt(QPoint from, int button)
{
    // --sync holds back until the pointer has moved, so the button goes down at from and not on
    // the way there.
    xdo({"mousemove", "--sync", QString::number(from.x()), QString::number(from.y())});
    cursor = from;
    xdo({"mousedown", QString::number(button)});
}

void WheelDesktop::dragBy(QPoint delta, int steps)
{
    // Real motion events, in small steps.
    QPoint done;
    for (int i = 1; i <= steps; ++i) {
        // Steps are taken between rounded targets and not rounded on their own, so the error does
        // not add up. A delta of 10 in 4 steps has the targets 3, 5, 8 and 10, hence moves of 3,
        // 2, 3 and 2.
        const QPoint target = delta * i / steps;
        const QPoint step = target - done;
        done = target;
        // The "--" keeps a negative step from being read as an option.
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
    while (!cond()) {
        if (deadline.hasExpired())
            return false;
        // This sleep does not run the Qt event loop, so a condition has to fetch its data itself,
        // as probeLog does. After the last sleep the condition is still tried once more before the
        // wait fails.
        QThread::msleep(30);
    }
    return true;
}

// Signals go to whole process groups, with three seconds to end before SIGKILL. This is over
// before home, a temporary directory, is removed with the fixture.
void WheelDesktop::TearDown()
{
    // The program first (it releases its grab), then the desktop.
    for (auto it = m_processes.rbegin(); it != m_processes.rend(); ++it) {
        QProcess *p = it->get();
        if (p->state() == QProcess::NotRunning)
            continue;
        ::kill(-pid_t(p->processId()), SIGTERM);
        if (!p->waitForFinished(3000)) {
            ::kill(-pid_t(p->processId()), SIGKILL);
            p->waitForFinished(2000);
        }
    }
    m_processes.clear();
}

// The id is new on each call; put the returned item's id into a slot to show it on the wheel.
ActionItem WheelDesktop::note(const QString &label, const QString &content)
{
    ActionItem a;
    a.id = QUuid::createUuid();
    a.type = ActionType::stickyNote;
    a.label = label;
    a.content = content;
    a.icon = QStringLiteral("note.text");
    return a;
}

ActionItem WheelDesktop::shortcut(const QString &label, const QString &keys)
{
    ActionItem a;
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
    // Fills up to sectorCount with empty slots, so a test lists just the first ones: three given
    // slots are followed by five empty ones.
    while (preset.layout.slotIDs.size() < 8)
        preset.layout.slotIDs.append(std::nullopt);
    preset.folders = folders;
    c.wheelPresets = {preset};
    c.activeWheelPresetID = preset.id;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(c.encoded());
}
