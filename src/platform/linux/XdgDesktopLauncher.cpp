/*
 * Starts programs for the rest of the application and reports what went wrong. The entry points
 * for applications, paths and URLs check their input, build an argument list and hand it to
 * spawn(), which resolves the program, starts it with posix_spawn and leaves a detached thread to
 * wait for it. A success result therefore means only that the process was started. A later failure
 * of the opener comes back through the openFailed signal, queued to the application object's
 * thread.
 */
#include "platform/linux/XdgDesktopLauncher.h"

#include "platform/linux/DesktopEntryParser.h"

#include <QDir>
#include <QFileInfo>
#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace {

// Expects the exit status of an opener that ended normally with a non-zero status. A status
// without a text of its own, such as 1, ends up as a number in the default message.
QString openerFailure(int status)
{
    switch (status) {
    case 2: return QStringLiteral("文件或文件夹不存在。");
    case 3: return QStringLiteral("没有找到打开它所需的程序。");
    case 4: return QStringLiteral("打开失败。");
    default: return QStringLiteral("打开程序以状态 %1 退出。").arg(status);
    }
}

} // namespace

XdgDesktopLauncher::XdgDesktopLauncher(const ApplicationCatalogue &catalogue, const QString &opener,
                                       QObject *parent)
    : DesktopLauncher(parent), m_catalogue(catalogue), m_opener(opener)
{
}

// argv must not be empty, since its first element names the program. target is used only in
// openFailed, to tell the receiver which request went wrong.
PlatformResult XdgDesktopLauncher::spawn(const QStringList &argv, const QString &workingDirectory,
                                         bool watchExit, const QString &target)
{
    // posix_spawn does not search PATH, so a bare name is resolved here, while a name with a slash
    // is taken as it is. The child still sees the original name as argv[0]: "xdg-open" may run as
    // /usr/bin/xdg-open.
    const QString program = argv.first().contains(QLatin1Char('/'))
                                ? argv.first()
                                : QStandardPaths::findExecutable(argv.first());
    if (program.isEmpty())
        return PlatformResult::failure(PlatformError::Code::LaunchFailed,
                                       QStringLiteral("找不到程序“%1”。").arg(argv.first()));
    // These byte arrays own the memory that cargs points into. The list is complete before any
    // pointer is taken and must live until posix_spawn returns.
    QList<QByteArray> bytes;
    for (const QString &a : argv)
        bytes << a.toLocal8Bit();
    const QByteArray programBytes = program.toLocal8Bit();
    std::vector<char *> cargs;
    for (QByteArray &b : bytes)
        cargs.push_back(b.data());
    // The argument array must end with a null pointer, as for exec.
    cargs.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // With an empty or missing directory no change is requested and the child inherits ours.
    const QByteArray wd = workingDirectory.toLocal8Bit();
    if (!wd.isEmpty() && QFileInfo(workingDirectory).isDir())
        posix_spawn_file_actions_addchdir_np(&actions, wd.constData());
    // The child would otherwise inherit the calling thread's blocked signals, and ignored signals
    // stay ignored across exec. An empty mask and default handling for all signals undo both; each
    // setting counts only with its flag set below.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    sigset_t dflt;
    sigfillset(&dflt);
    posix_spawnattr_setsigdefault(&attr, &dflt);
    // A session of its own: the program is no child of our process group and stays when
    // Kestavon quits.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, programBytes.constData(), &actions, &attr, cargs.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // posix_spawn returns the error number itself, so rc is what strerror needs, not errno.
    if (rc != 0)
        return PlatformResult::failure(PlatformError::Code::LaunchFailed,
                                       QStringLiteral("无法启动“%1”：%2").arg(argv.first(),
                                                                          QString::fromLocal8Bit(strerror(rc))));
    // Reap the child (no zombie) and, for the opener, report a failed exit.
    QPointer<XdgDesktopLauncher> self(this);
    // Captures copies only, because this call returns long before the child ends and the launcher
    // may be destroyed meanwhile.
    std::thread([pid, watchExit, target, self] {
        int status = 0;
        // A signal may interrupt the wait; only that case is retried.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (!watchExit)
            return;
        // Death by a signal counts as failure too. The exit status means something only when
        // WIFEXITED holds, so that test comes first.
        const bool failed = !WIFEXITED(status) || WEXITSTATUS(status) != 0;
        if (!failed)
            return;
        const QString message = WIFEXITED(status) ? openerFailure(WEXITSTATUS(status))
                                                  : QStringLiteral("打开程序意外结束。");
        // Moves the report from the waiting thread to that of qApp. self is tested there, just
        // before the signal is emitted, so a launcher deleted in the meantime gets no report.
        QMetaObject::invokeMethod(
            qApp, [self, target, message] {
                if (self)
                    Q_EMIT self->openFailed(target, message);
            },
            Qt::QueuedConnection);
    }).detach();
    return {};
}

PlatformResult XdgDesktopLauncher::launchApplication(const QString &applicationId)
{
    // A blank id skips the catalogue and ends in the same NotFound result as an unknown one.
    const QString id = applicationId.trimmed();
    const auto app = id.isEmpty() ? std::nullopt : m_catalogue.find(id);
    if (!app)
        return PlatformResult::failure(PlatformError::Code::NotFound,
                                       QStringLiteral("找不到应用“%1”。").arg(id));
    auto args = DesktopEntryParser::execArguments(*app);
    if (!args)
        return PlatformResult::failure(PlatformError::Code::LaunchFailed,
                                       QStringLiteral("应用“%1”的启动命令无效。").arg(app->name));
    // Each prepend puts its word in front, so the last one comes first: "htop" becomes
    // "x-terminal-emulator -e htop". Without that emulator the program is started directly.
    if (app->terminal && !QStandardPaths::findExecutable(QStringLiteral("x-terminal-emulator")).isEmpty())
        args->prepend(QStringLiteral("-e")), args->prepend(QStringLiteral("x-terminal-emulator"));
    return spawn(*args, QString(), false, id);
}

PlatformResult XdgDesktopLauncher::openPath(const QString &path)
{
    const QString p = path.trimmed();
    if (p.isEmpty())
        return PlatformResult::failure(PlatformError::Code::InvalidArgument,
                                       QStringLiteral("打开位置无效。"));
    // The check happens here so that a missing path fails at once rather than through a later
    // openFailed. The absolute form also starts with a slash, so a file named "-x" cannot be taken
    // for an option by the opener.
    const QFileInfo info(p);
    if (!info.exists())
        return PlatformResult::failure(PlatformError::Code::NotFound,
                                       QStringLiteral("文件或文件夹已不存在。"));
    return spawn({m_opener, info.absoluteFilePath()}, QString(), true, path);
}

PlatformResult XdgDesktopLauncher::openUrl(const QString &url)
{
    const QUrl u(url.trimmed(), QUrl::StrictMode);
    if (!u.isValid() || u.scheme().isEmpty())
        return PlatformResult::failure(PlatformError::Code::InvalidArgument,
                                       QStringLiteral("链接无效：%1").arg(url));
    if (u.isLocalFile())
        return openPath(u.toLocalFile());
    return spawn({m_opener, u.toString(QUrl::FullyEncoded)}, QString(), true, url);
}
