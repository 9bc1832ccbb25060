#include "support/XServer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>

#include <cstddef>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace kvtest {

namespace {

// Reads one line that a child writes to the pipe (display number, bus address).
QString readLineFromPipe(int fd, int timeoutMs)
{
    QByteArray data;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        pollfd pfd{fd, POLLIN, 0};
        if (::poll(&pfd, 1, 50) > 0) {
            char buf[256];
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0)
                break;
            data.append(buf, n);
            if (data.contains('\n'))
                break;
        }
    }
    return QString::fromUtf8(data).section(QLatin1Char('\n'), 0, 0).trimmed();
}

// Runs xprop on the display of environment; its output, empty when it failed.
QString xprop(const QStringList &environment, const QStringList &args)
{
    ChildProcess child;
    child.setDiscardStderr(true); // "no such property" when the names are not there yet
    if (!child.start(QStringLiteral("xprop"), args, environment))
        return {};
    QString all, line;
    while (child.readLine(&line, 30000))
        all += line + QLatin1Char('\n');
    return child.waitForExit(30000) == 0 ? all : QString();
}

// xprop prints a property that is there as "NAME(TYPE) = value" (else "NAME:  not found.").
bool rootHas(const QStringList &environment, const QString &property)
{
    return xprop(environment, {QStringLiteral("-root"), property}).startsWith(property + QLatin1Char('('));
}

} // namespace

bool waitForWindowManager(const QStringList &environment, const std::function<bool()> &running, int timeoutMs,
                          QString *failure)
{
    QElapsedTimer t;
    t.start();
    const auto failed = [&](const QString &why) {
        if (failure)
            *failure = why + (running() ? QString() : QStringLiteral(" (the window manager has ended)"));
        return false;
    };
    // Announced (its check window) and set up: the client list is the last thing it puts on
    // the root window before it looks at the windows already there.
    while (!(rootHas(environment, QStringLiteral("_NET_SUPPORTING_WM_CHECK"))
             && rootHas(environment, QStringLiteral("_NET_CLIENT_LIST")))) {
        if (!running() || t.elapsed() > timeoutMs)
            return failed(QStringLiteral("the window manager did not announce itself within %1 s").arg(timeoutMs / 1000));
        ::usleep(20000);
    }
    // The question: the desktop names removed, it writes them back. Until the answer comes, a
    // property of the tests' own changes on the root window now and then: an event for its
    // connection that nobody else reads.
    const QString names = QStringLiteral("_NET_DESKTOP_NAMES");
    xprop(environment, {QStringLiteral("-root"), QStringLiteral("-remove"), names});
    for (int nudge = 1; !rootHas(environment, names); ++nudge) {
        if (!running() || t.elapsed() > timeoutMs)
            return failed(QStringLiteral("the window manager did not answer within %1 s").arg(timeoutMs / 1000));
        xprop(environment, {QStringLiteral("-root"), QStringLiteral("-f"), QStringLiteral("_KESTAVON_TEST_NUDGE"),
                            QStringLiteral("32c"), QStringLiteral("-set"), QStringLiteral("_KESTAVON_TEST_NUDGE"),
                            QString::number(nudge)});
        ::usleep(50000);
    }
    return true;
}

XServer::XServer() : XServer(Options{}) {}

XServer::XServer(const Options &options) : m_options(options) {}

XServer::~XServer()
{
    stop();
}

bool XServer::start()
{
    m_runtime = std::make_unique<QTemporaryDir>();
    if (!m_runtime->isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    QFile::setPermissions(m_runtime->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    m_xvfb = std::make_unique<ChildProcess>();
    QStringList args{QStringLiteral("-displayfd"), QStringLiteral("3"), QStringLiteral("-screen"), QStringLiteral("0"),
                     QStringLiteral("%1x%2x24").arg(m_options.size.width()).arg(m_options.size.height()),
                     QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset")};
    args << m_options.xvfbArguments;
    QString number = startServer(*m_xvfb, QStringLiteral("Xvfb"), args, {});
    if (number.isEmpty()) {
        stop();
        return false;
    }
    m_display = QLatin1Char(':') + number;
    if (m_options.resizable) {
        m_nested = std::make_unique<ChildProcess>();
        m_nested->setDiscardStderr(true); // it tells of the host's missing gamma ramps
        number = startServer(*m_nested, QStringLiteral("Xephyr"),
                             {QStringLiteral("-displayfd"), QStringLiteral("3"), QStringLiteral("-screen"),
                              QStringLiteral("%1x%2x24").arg(m_options.size.width()).arg(m_options.size.height()),
                              QStringLiteral("-resizeable"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                              QStringLiteral("-noreset")},
                             environment());
        if (number.isEmpty()) {
            stop();
            return false;
        }
        m_display = QLatin1Char(':') + number;
    }

    // A session bus of our own, so nothing reaches (or starts) the user's.
    int busFds[2];
    if (::pipe2(busFds, O_CLOEXEC) == 0) {
        m_bus = std::make_unique<ChildProcess>();
        m_bus->setDiscardStderr(true); // it complains about file limits it may not raise
        const bool busStarted = m_bus->start(QStringLiteral("dbus-daemon"),
                                             {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                              QStringLiteral("--nopidfile"), QStringLiteral("--print-address=3")},
                                             environment(), busFds[1]);
        ::close(busFds[1]);
        if (busStarted)
            m_busAddress = readLineFromPipe(busFds[0], 60000);
        ::close(busFds[0]);
    }
    if (m_options.windowManager && !startWindowManager()) {
        stop();
        return false;
    }
    return true;
}

QString XServer::startServer(ChildProcess &server, const QString &program, const QStringList &args,
                             const QStringList &environment)
{
    // The server chooses a free display itself and writes its number when it accepts
    // connections.
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        m_error = QStringLiteral("no pipe for %1's display number").arg(program);
        return {};
    }
    const bool started = server.start(program, args, environment, fds[1]);
    ::close(fds[1]);
    if (!started) {
        ::close(fds[0]);
        m_error = QStringLiteral("%1 could not be started").arg(program);
        return {};
    }
    const QString number = readLineFromPipe(fds[0], 60000);
    ::close(fds[0]);
    if (number.isEmpty())
        m_error = QStringLiteral("%1 did not report a display within 60 s").arg(program);
    return number;
}

bool XServer::startWindowManager()
{
    m_wm = std::make_unique<ChildProcess>();
    m_wm->setDiscardStderr(true); // and about the server going away at the end
    if (!m_wm->start(QStringLiteral("openbox"), QStringList{QStringLiteral("--sm-disable")} + m_options.windowManagerArguments,
                     environment())) {
        m_error = QStringLiteral("openbox could not be started");
        return false;
    }
    QString failure;
    if (waitForWindowManager(environment(), [this] { return m_wm->isRunning(); }, 60000, &failure))
        return true;
    m_error = QStringLiteral("openbox: ") + failure;
    return false;
}

void XServer::stop()
{
    m_children.clear(); // each stops its process group
    if (m_wm)
        m_wm->stop(1000);
    if (m_bus)
        m_bus->stop(1000);
    if (m_nested)
        m_nested->stop(2000);
    if (m_xvfb)
        m_xvfb->stop(2000);
    m_wm.reset();
    m_bus.reset();
    m_nested.reset();
    m_xvfb.reset();
    if (m_reservedDisplay >= 0) {
        ::close(m_reservedDisplay); // the display number is free again
        m_reservedDisplay = -1;
    }
    if (m_exported) {
        for (const auto &[name, value] : m_savedEnv) {
            if (value.isNull())
                qunsetenv(name.constData());
            else
                qputenv(name.constData(), value);
        }
        m_savedEnv.clear();
        m_exported = false;
    }
    m_runtime.reset();
}

QStringList XServer::environment(const QStringList &extra) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("SESSION_MANAGER"));
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    if (m_runtime)
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime->path());
    if (!m_busAddress.isEmpty())
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
    else
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    for (const QString &e : extra) {
        const int eq = e.indexOf(QLatin1Char('='));
        if (eq > 0)
            env.insert(e.left(eq), e.mid(eq + 1));
    }
    return env.toStringList();
}

void XServer::exportToThisProcess()
{
    if (m_exported)
        return;
    m_exported = true;
    const QList<QPair<const char *, QString>> vars{
        {"DISPLAY", m_display},
        {"DBUS_SESSION_BUS_ADDRESS", m_busAddress.isEmpty() ? QStringLiteral("disabled:") : m_busAddress},
        {"XDG_RUNTIME_DIR", m_runtime ? m_runtime->path() : QString()},
    };
    for (const auto &[name, value] : vars) {
        m_savedEnv << qMakePair(QByteArray(name), qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray());
        qputenv(name, value.toLocal8Bit());
    }
}

ChildProcess *XServer::spawn(const QString &program, const QStringList &args, const QStringList &extraEnv)
{
    auto child = std::make_unique<ChildProcess>();
    if (!child->start(program, args, environment(extraEnv)))
        return nullptr;
    m_children.push_back(std::move(child));
    return m_children.back().get();
}

int XServer::run(const QString &program, const QStringList &args, int timeoutMs, QString *output)
{
    ChildProcess child;
    if (!child.start(program, args, environment()))
        return -1;
    QString all, line;
    while (child.readLine(&line, timeoutMs))
        all += line + QLatin1Char('\n');
    const int code = child.waitForExit(timeoutMs);
    if (output)
        *output = all;
    return code;
}

void XServer::killServer()
{
    ChildProcess *server = m_nested ? m_nested.get() : m_xvfb.get();
    if (!server)
        return;
    server->killHard();
    // The killed server's display number is free now, and another test desktop on this
    // machine may take it at once: the "server is gone" checks would then talk to that
    // server. X servers pick a number whose abstract socket they can bind, so binding it
    // here keeps the number ours until stop(). Not listening on it, a client that tries
    // the number is refused, as by a dead server.
    const QByteArray name = "/tmp/.X11-unix/X" + m_display.mid(1).toLatin1();
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path + 1, name.constData(), static_cast<size_t>(name.size())); // leading NUL: abstract
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    QElapsedTimer t;
    t.start();
    while (m_reservedDisplay < 0 && t.elapsed() < 5000) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            break;
        if (::bind(fd, reinterpret_cast<const sockaddr *>(&addr), length) == 0) {
            m_reservedDisplay = fd;
            break;
        }
        ::close(fd);
        ::usleep(10000); // the old socket may still be on its way out
    }
}

} // namespace kvtest
