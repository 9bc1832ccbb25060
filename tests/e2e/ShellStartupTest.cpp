// The real program on a real X server: start-up with a tray host, the initial windows,
// one copy per user and per data folder, quitting on SIGTERM, and running on without a
// tray.
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include "support/XServer.h"

#include <functional>
#include <optional>

#include <QPoint>
#include <memory>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <ctime>
#include <fcntl.h>

namespace {

// A program's standard error as it comes, read while waiting for a condition.
struct ErrorLines
{
    explicit ErrorLines(QProcess &p) : process(p) { process.setReadChannel(QProcess::StandardError); }
    bool contains(const QByteArray &what)
    {
        process.waitForReadyRead(50);
        text += process.readAllStandardError();
        return text.contains(what);
    }
    QProcess &process;
    QByteArray text;
};

// Xvfb on a display of its own choosing, openbox, and optionally trayer, all ended with
// the fixture. The program gets a private home and runtime folder and no session bus.
class ShellDesktop : public ::testing::Test
{
protected:
    QTemporaryDir home;
    QString display;
    std::vector<std::unique_ptr<QProcess>> helpers;

    void startDesktop(bool withTray)
    {
        auto xvfb = std::make_unique<QProcess>();
        xvfb->setProgram(QStringLiteral("Xvfb"));
        xvfb->setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                            QStringLiteral("0"), QStringLiteral("1600x1000x24"), QStringLiteral("-nolisten"),
                            QStringLiteral("tcp"), QStringLiteral("-noreset")});
        xvfb->setStandardErrorFile(QProcess::nullDevice());
        xvfb->start();
        ASSERT_TRUE(xvfb->waitForStarted(30000)) << "Xvfb could not be started";
        QByteArray out;
        QDeadlineTimer deadline(60000);
        while (!out.contains('\n') && !deadline.hasExpired()) {
            xvfb->waitForReadyRead(200);
            out += xvfb->readAllStandardOutput();
        }
        helpers.push_back(std::move(xvfb));
        ASSERT_TRUE(out.contains('\n')) << "Xvfb gave no display";
        display = QStringLiteral(":") + QString::fromLatin1(out.trimmed());
        // The window manager is up once it answers (see kvtest::waitForWindowManager).
        startHelper(QStringLiteral("openbox"), {});
        QProcess *wm = helpers.back().get();
        QString failure;
        ASSERT_TRUE(kvtest::waitForWindowManager(environment().toStringList(), [wm] {
            wm->waitForFinished(0);
            return wm->state() != QProcess::NotRunning;
        }, 60000, &failure)) << "openbox: " << failure.toStdString();
        if (withTray) {
            startHelper(QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("top"),
                                                   QStringLiteral("--align"), QStringLiteral("right"),
                                                   QStringLiteral("--widthtype"), QStringLiteral("request"),
                                                   QStringLiteral("--height"), QStringLiteral("28")});
            ASSERT_TRUE(waitFor([&] { return visibleWindow(QStringLiteral("^panel$")); }, 60000))
                << "the tray host's panel did not show within 60 s";
        }
    }

    void TearDown() override
    {
        for (auto it = helpers.rbegin(); it != helpers.rend(); ++it) {
            (*it)->terminate();
            if (!(*it)->waitForFinished(3000)) {
                (*it)->kill();
                (*it)->waitForFinished(3000);
            }
        }
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir());
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("XCTestConfigurationFilePath"));
        return env;
    }

    QString runtimeDir(const QString &name = QStringLiteral("runtime")) const
    {
        const QString dir = home.path() + QLatin1Char('/') + name;
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return dir;
    }

    void startHelper(const QString &program, const QStringList &args)
    {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(environment());
        p->setProgram(program);
        p->setArguments(args);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->setStandardOutputFile(QProcess::nullDevice());
        p->start();
        ASSERT_TRUE(p->waitForStarted(5000)) << program.toStdString();
        helpers.push_back(std::move(p));
    }

    // With a runtime folder of its own when runtime names one (another login on the same
    // home folder); `inChild` runs in the child before the program starts; with another
    // folder for its data when dataHome names one.
    std::unique_ptr<QProcess> startKestavon(const QString &runtime = {}, std::function<void()> inChild = {},
                                            const QString &dataHome = {})
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = environment();
        if (!runtime.isEmpty())
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir(runtime));
        if (!dataHome.isEmpty())
            env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
        p->setProcessEnvironment(env);
        p->setProgram(QStringLiteral(KESTAVON_BINARY));
        if (inChild)
            p->setChildProcessModifier(inChild);
        p->start();
        EXPECT_TRUE(p->waitForStarted(5000));
        return p;
    }

    QString run(const char *program, const QStringList &args) const
    {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.start(QString::fromLatin1(program), args);
        p.waitForFinished(5000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    // The shown windows of a process whose name matches.
    QStringList windowsOf(qint64 pid, const QString &nameRegex) const
    {
        return run("xdotool", {"search", "--all", "--onlyvisible", "--pid", QString::number(pid), "--name", nameRegex})
            .split('\n', Qt::SkipEmptyParts);
    }

    bool visibleWindow(const QString &nameRegex) const
    {
        return !run("xdotool", {"search", "--onlyvisible", "--name", nameRegex}).trimmed().isEmpty();
    }

    // A small window of our class: the icon docked in the tray. Its centre on the screen.
    std::optional<QPoint> trayIconCentre() const
    {
        const QStringList lines = run("xwininfo", {"-root", "-tree"}).split('\n');
        for (const QString &line : lines) {
            if (!line.contains(QStringLiteral("(\"kestavon\" \"Kestavon\")")))
                continue;
            const QRegularExpressionMatch m =
                QRegularExpression(QStringLiteral("\\)\\s+(\\d+)x(\\d+)[+-]\\d+[+-]\\d+\\s+\\+(-?\\d+)\\+(-?\\d+)")).match(line);
            if (m.hasMatch() && m.captured(1).toInt() <= 64 && m.captured(2).toInt() <= 64)
                return QPoint(m.captured(3).toInt() + m.captured(1).toInt() / 2,
                              m.captured(4).toInt() + m.captured(2).toInt() / 2);
        }
        return std::nullopt;
    }
    bool trayIconDocked() const { return trayIconCentre().has_value(); }

    static bool waitFor(const std::function<bool()> &condition, int ms)
    {
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            if (condition())
                return true;
            QThread::msleep(50);
        }
        return condition();
    }

    // A program started on the data folder that the program `holder` uses (from another
    // runtime folder): it names the holder and the folder on stderr, shows its alert, and
    // ends with exit code 1 once the alert is closed.
    void expectRefusedForTheHolder(QProcess &other, const QProcess &holder, const QString &data)
    {
        ErrorLines err(other);
        const QByteArray expected = "kestavon: 数据文件夹正由另一个 Kestavon 使用：本机上的 Kestavon（进程 "
                                    + QByteArray::number(holder.processId()) + "）正在使用数据文件夹 "
                                    + QFile::encodeName(data);
        EXPECT_TRUE(waitFor([&] { return err.contains(expected); }, 60000)) << err.text.toStdString();
        QStringList alert;
        EXPECT_TRUE(waitFor([&] { return !(alert = windowsOf(other.processId(), QStringLiteral("^Kestavon$"))).isEmpty(); }, 30000))
            << "the second program shows no alert";
        if (!alert.isEmpty())
            run("xdotool", {"windowactivate", "--sync", alert.first(), "key", "Return"});
        EXPECT_TRUE(other.waitForFinished(30000)) << "the second program runs on";
        EXPECT_EQ(other.exitCode(), 1);
        stop(other);
    }

    static void stop(QProcess &p)
    {
        if (p.state() == QProcess::NotRunning)
            return;
        p.terminate();
        if (!p.waitForFinished(10000)) {
            p.kill();
            p.waitForFinished(3000);
        }
    }
};

// Every entry below a folder (hidden ones too) with its inode, size and modification
// time: equal lists mean nothing was written there.
QStringList folderState(const QString &folder)
{
    QStringList state;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st;
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            continue;
        state << QStringLiteral("%1 %2 %3 %4.%5").arg(path).arg(st.st_ino).arg(st.st_size)
                     .arg(st.st_mtim.tv_sec).arg(st.st_mtim.tv_nsec);
    }
    state.sort();
    return state;
}

// The first line of the data folder's lock file: the pid of its holder.
QByteArray lockHolderLine(const QString &data)
{
    QFile lock(data + QStringLiteral("/.kestavon.lock"));
    struct stat st;
    if (::lstat(QFile::encodeName(lock.fileName()).constData(), &st) != 0 || !S_ISREG(st.st_mode)
        || !lock.open(QIODevice::ReadOnly))
        return {};
    return lock.readLine().trimmed();
}

} // namespace

TEST_F(ShellDesktop, StartsWithTrayWindowsAndQuitsOnSigterm)
{
    startDesktop(true);
    auto kestavon = startKestavon();
    EXPECT_TRUE(waitFor([&] { return trayIconDocked(); }, 30000)) << "no tray icon";
    EXPECT_TRUE(waitFor([&] { return visibleWindow(QStringLiteral("^Kestavon$")); }, 30000));
    EXPECT_TRUE(waitFor([&] { return visibleWindow(QStringLiteral("^用户手册$")); }, 30000));
    EXPECT_TRUE(QFile::exists(home.path() + QStringLiteral("/data/Kestavon/config.json")));
    EXPECT_TRUE(QFile::exists(home.path() + QStringLiteral("/data/Kestavon/wake-settings.json")));

    // A second start hands over to the running copy and ends.
    auto second = startKestavon();
    ASSERT_TRUE(second->waitForFinished(30000));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(kestavon->state(), QProcess::Running);

    // A start on the same data folder from another runtime folder (another login, a home
    // folder shared by two machines) finds the folder in use: it says so, names the running
    // copy, writes nothing there and ends once the user has read it.
    const QString data = home.path() + QStringLiteral("/data/Kestavon");
    const QStringList before = folderState(data);
    auto other = startKestavon(QStringLiteral("runtime-other"));
    expectRefusedForTheHolder(*other, *kestavon, data);
    EXPECT_EQ(folderState(data), before);
    EXPECT_EQ(kestavon->state(), QProcess::Running);

    ::kill(pid_t(kestavon->processId()), SIGTERM);
    ASSERT_TRUE(kestavon->waitForFinished(30000));
    EXPECT_EQ(kestavon->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(kestavon->exitCode(), 0);
    EXPECT_FALSE(QFile::exists(runtimeDir() + QStringLiteral("/kestavon.sock")));
    // Quitting is no reading of the manual: it opens again at the next start.
    QFile conf(home.path() + QStringLiteral("/config/Kestavon/Kestavon.conf"));
    ASSERT_TRUE(conf.open(QIODevice::ReadOnly));
    EXPECT_FALSE(conf.readAll().contains("kestavon.userManual.seenVersion"));
}

TEST_F(ShellDesktop, WithoutTrayKeepsRunningAndReopensSettings)
{
    startDesktop(false);
    auto kestavon = startKestavon();
    kestavon->setReadChannel(QProcess::StandardError);
    ASSERT_TRUE(waitFor([&] { return visibleWindow(QStringLiteral("^Kestavon$")); }, 30000));
    // The user closes both windows; the program stays.
    for (const char *name : {"^用户手册$", "^Kestavon$"}) {
        ASSERT_TRUE(waitFor([&] { return visibleWindow(QString::fromUtf8(name)); }, 30000)) << name;
        const QString id = run("xdotool", {"search", "--onlyvisible", "--name", QString::fromUtf8(name)}).split('\n').first();
        // Closed as a user closes it: through the window manager (Alt+F4 in openbox).
        run("xdotool", {"windowactivate", "--sync", id, "key", "alt+F4"});
        EXPECT_TRUE(waitFor([&] { return !visibleWindow(QString::fromUtf8(name)); }, 30000)) << name;
    }
    QThread::msleep(300);
    EXPECT_EQ(kestavon->state(), QProcess::Running);

    auto second = startKestavon();
    ASSERT_TRUE(second->waitForFinished(30000));
    EXPECT_TRUE(waitFor([&] { return visibleWindow(QStringLiteral("^Kestavon$")); }, 30000));
    EXPECT_FALSE(visibleWindow(QStringLiteral("^用户手册$")));   // closed once: seen

    stop(*kestavon);
    const QString err = QString::fromUtf8(kestavon->readAllStandardError());
    EXPECT_EQ(err.count(QStringLiteral("没有系统托盘")), 1) << err.toStdString();
}

TEST_F(ShellDesktop, QuitFromTheTrayMenu)
{
    startDesktop(true);
    auto kestavon = startKestavon();
    ASSERT_TRUE(waitFor([&] { return trayIconDocked(); }, 30000));
    ASSERT_TRUE(waitFor([&] { return visibleWindow(QStringLiteral("^Kestavon$")); }, 30000));
    // The first start's manual opens after the settings window and takes the focus: a
    // menu opened before it would close under it.
    ASSERT_TRUE(waitFor([&] { return visibleWindow(QStringLiteral("^用户手册$")); }, 30000));
    const QPoint icon = *trayIconCentre();
    const auto programWindows = [&] {
        return run("xdotool", {"search", "--onlyvisible", "--classname", "kestavon"}).split('\n', Qt::SkipEmptyParts);
    };
    const QStringList before = programWindows();
    run("xdotool", {"mousemove", QString::number(icon.x()), QString::number(icon.y()), "click", "3"});
    // The menu is a window of its own: the one of the program's that shows now.
    QString menu;
    ASSERT_TRUE(waitFor([&] {
        for (const QString &id : programWindows())
            if (!before.contains(id))
                menu = id;
        return !menu.isEmpty();
    }, 30000)) << "the tray menu did not open";
    // "退出" is the menu's last entry: Up selects it, Return activates it. Keys pressed as the
    // menu opens may come before it holds the keyboard and go to the manual: the menu is
    // still open then, and they are pressed again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        run("xdotool", {"key", "Up", "Return"});
        if (waitFor([&] { return !programWindows().contains(menu); }, 10000))
            break;
    }
    ASSERT_TRUE(kestavon->waitForFinished(30000)) << "still running after 退出";
    EXPECT_EQ(kestavon->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(kestavon->exitCode(), 0);
}

// A FIFO in place of "config.json" and a link to an endless device in place of the
// sticky notes: the program neither blocks nor reads without end; it starts, prints one
// line per storage message, shows the "配置存储" alert, and quits on SIGTERM. The FIFO
// is left in place (nothing is written over a file that could not be read).
TEST_F(ShellDesktop, HostileDataFilesAreToldNotWaitedFor)
{
    startDesktop(true);
    const QString data = home.path() + QStringLiteral("/data/Kestavon");
    ASSERT_TRUE(QDir().mkpath(data));
    ASSERT_EQ(::mkfifo(QFile::encodeName(data + QStringLiteral("/config.json")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), data + QStringLiteral("/sticky-notes.json")));
    auto kestavon = startKestavon();
    QByteArray err;
    const auto readErr = [&] {
        kestavon->waitForReadyRead(50);
        err += kestavon->readAllStandardError();
        return err;
    };
    EXPECT_TRUE(waitFor([&] { return readErr().contains("kestavon: 配置存储：无法读取 config.json"); }, 20000))
        << err.toStdString();
    // The settings window with its "配置存储" alert.
    EXPECT_TRUE(waitFor([&] { return visibleWindow(QStringLiteral("^Kestavon$")); }, 20000));
    EXPECT_TRUE(waitFor([&] { return visibleWindow(QStringLiteral("^配置存储$")); }, 20000));
    EXPECT_EQ(kestavon->state(), QProcess::Running);
    struct stat st;
    ASSERT_EQ(::lstat(QFile::encodeName(data + QStringLiteral("/config.json")).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ::kill(pid_t(kestavon->processId()), SIGTERM);
    ASSERT_TRUE(kestavon->waitForFinished(30000)) << "SIGTERM did not end the program";
    EXPECT_EQ(kestavon->exitStatus(), QProcess::NormalExit);
}

// A FIFO at the lock's name, left two hours ago (a sync tool, a power cut between making
// a lock and writing it, a hand): the start neither waits on it nor refuses; it takes it
// over, says so on stderr naming the file, and runs. Its own lock goes at its end.
TEST_F(ShellDesktop, ALockFileThatIsNotOursNeitherHangsNorStopsTheStart)
{
    startDesktop(false);
    const QString data = home.path() + QStringLiteral("/data/Kestavon");
    const QString lock = data + QStringLiteral("/.kestavon.lock");
    ASSERT_TRUE(QDir().mkpath(data));
    ASSERT_EQ(::mkfifo(QFile::encodeName(lock).constData(), 0600), 0);
    struct timespec twoHoursAgo[2];
    twoHoursAgo[0].tv_sec = twoHoursAgo[1].tv_sec = ::time(nullptr) - 7200;
    twoHoursAgo[0].tv_nsec = twoHoursAgo[1].tv_nsec = 0;
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(lock).constData(), twoHoursAgo, 0), 0);

    auto kestavon = startKestavon();
    ErrorLines err(*kestavon);
    EXPECT_TRUE(waitFor([&] {
        return err.contains("kestavon: 已接管数据文件夹的锁文件 " + QFile::encodeName(lock)
                            + "：它是一个命名管道（FIFO），没有记录正在运行的 Kestavon，已存在 2 小时。\n");
    }, 60000)) << err.text.toStdString();
    EXPECT_TRUE(waitFor([&] { return visibleWindow(QStringLiteral("^Kestavon$")); }, 30000)) << "no settings window";
    EXPECT_EQ(lockHolderLine(data), QByteArray::number(kestavon->processId()));
    EXPECT_TRUE(QFile::exists(data + QStringLiteral("/config.json")));

    ::kill(pid_t(kestavon->processId()), SIGTERM);
    ASSERT_TRUE(kestavon->waitForFinished(30000)) << "SIGTERM did not end the program";
    EXPECT_EQ(kestavon->exitCode(), 0);
    EXPECT_FALSE(QFile::exists(lock)) << "the lock stays after its program";
}

// An empty lock dated two days ahead of this machine's clock (a host whose clock runs
// ahead made it while it starts, on shared storage) has no age to judge it by: the start
// does not take it over, says that its time lies ahead and what to do (never an age),
// writes nothing and ends once its alert is answered.
TEST_F(ShellDesktop, ALockDatedAheadOfTheClockIsNotTakenOverAtOnce)
{
    startDesktop(false);
    const QString data = home.path() + QStringLiteral("/data/Kestavon");
    const QString lock = data + QStringLiteral("/.kestavon.lock");
    ASSERT_TRUE(QDir().mkpath(data));
    {
        QFile empty(lock);
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    }
    struct timespec ahead[2];
    ahead[0].tv_sec = ahead[1].tv_sec = ::time(nullptr) + 2 * 86400 - 600;
    ahead[0].tv_nsec = ahead[1].tv_nsec = 0;
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(lock).constData(), ahead, 0), 0);

    auto kestavon = startKestavon();
    ErrorLines err(*kestavon);
    EXPECT_TRUE(waitFor([&] {
        return err.contains("kestavon: 数据文件夹的锁文件还不能接管：数据文件夹 " + QFile::encodeName(data) + " 中的锁文件 "
                            + QFile::encodeName(lock)
                            + " 是一个空文件，没有记录正在运行的 Kestavon，但它的修改时间比本机时钟快 47 小时，不能说明它已存在多久");
    }, 60000)) << err.text.toStdString();
    EXPECT_TRUE(err.contains("请删除它")) << err.text.toStdString();
    EXPECT_FALSE(err.contains("已接管")) << err.text.toStdString();
    QStringList alert;
    EXPECT_TRUE(waitFor([&] { return !(alert = windowsOf(kestavon->processId(), QStringLiteral("^Kestavon$"))).isEmpty(); }, 30000))
        << "no alert";
    if (!alert.isEmpty())
        run("xdotool", {"windowactivate", "--sync", alert.first(), "key", "Return"});
    EXPECT_TRUE(kestavon->waitForFinished(30000)) << "the program runs on";
    EXPECT_EQ(kestavon->exitCode(), 1);
    stop(*kestavon);
    EXPECT_EQ(QFileInfo(lock).size(), 0) << "the lock dated ahead stays as it was";
    EXPECT_FALSE(QFile::exists(data + QStringLiteral("/config.json")));
}

// A start whose data folder cannot take the lock (no file may grow: as on a full disk)
// runs, says so on stderr and in the "配置存储" alert, and writes nothing. Once files may
// be written again, it takes the lock by itself (it tries every few seconds) and writes
// what it kept; a second program on the same folder from another runtime folder is then
// refused, naming the first. Before, the first ran on without a lock for good, and the
// second started too: two writers on one folder.
TEST_F(ShellDesktop, WithoutTheLockTheProgramWritesNothingAndTakesItWhenItCan)
{
    startDesktop(false);
    const QString data = home.path() + QStringLiteral("/data/Kestavon");
    const QString lock = data + QStringLiteral("/.kestavon.lock");
    // No regular file may grow (and writing past the bound is an error, not a signal).
    auto kestavon = startKestavon({}, [] {
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit noGrowth = {0, RLIM_INFINITY};
        ::setrlimit(RLIMIT_FSIZE, &noGrowth);
    });
    ErrorLines err(*kestavon);
    EXPECT_TRUE(waitFor([&] {
        return err.contains("kestavon: 配置存储：无法在数据文件夹 " + QFile::encodeName(data) + " 中建立锁文件 "
                            + QFile::encodeName(lock) + "：文件过大");
    }, 60000)) << err.text.toStdString();
    EXPECT_TRUE(waitFor([&] { return visibleWindow(QStringLiteral("^配置存储$")); }, 30000)) << "no alert in the window";
    EXPECT_FALSE(QFile::exists(data + QStringLiteral("/config.json")));
    EXPECT_FALSE(QFile::exists(lock));

    // Files may grow again.
    struct rlimit unlimited = {RLIM_INFINITY, RLIM_INFINITY};
    ASSERT_EQ(::prlimit(pid_t(kestavon->processId()), RLIMIT_FSIZE, &unlimited, nullptr), 0);
    EXPECT_TRUE(waitFor([&] { return lockHolderLine(data) == QByteArray::number(kestavon->processId()); }, 30000))
        << "the program never took the lock";
    EXPECT_TRUE(waitFor([&] {
        return err.contains("kestavon: 配置存储：已取得数据文件夹的锁文件 " + QFile::encodeName(lock) + "，之前保留的修改已写入。");
    }, 30000)) << err.text.toStdString();
    EXPECT_TRUE(QFile::exists(data + QStringLiteral("/config.json")));

    auto other = startKestavon(QStringLiteral("runtime-other"));
    expectRefusedForTheHolder(*other, *kestavon, data);
    stop(*kestavon);
}

// A copy of the data folder made while the program runs (cp -a, a backup or sync tool)
// carries the running program's lock, but that program writes into the original: a start
// on the copy takes the copy's lock over, says so, and runs, while the original stays the
// first program's.
TEST_F(ShellDesktop, ACopyOfTheFolderMadeWhileTheProgramRunsIsNotHeldByIt)
{
    startDesktop(false);
    const QString data = home.path() + QStringLiteral("/data/Kestavon");
    auto kestavon = startKestavon();
    ASSERT_TRUE(waitFor([&] { return lockHolderLine(data) == QByteArray::number(kestavon->processId()); }, 60000))
        << "the first program holds no lock";
    ASSERT_TRUE(waitFor([&] { return QFile::exists(data + QStringLiteral("/config.json")); }, 30000));
    const QString copyHome = home.path() + QStringLiteral("/copy");
    ASSERT_TRUE(QDir().mkpath(copyHome));
    ASSERT_EQ(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), data, copyHome}), 0);
    const QString copy = copyHome + QStringLiteral("/Kestavon");

    auto onCopy = startKestavon(QStringLiteral("runtime-copy"), {}, copyHome);
    ErrorLines err(*onCopy);
    EXPECT_TRUE(waitFor([&] {
        return err.contains("kestavon: 已接管数据文件夹的锁文件 " + QFile::encodeName(copy) + "/.kestavon.lock：它是为另一个文件夹（"
                            + QFile::encodeName(data) + "）建立的，这里是那个文件夹的副本。\n");
    }, 60000)) << err.text.toStdString();
    EXPECT_TRUE(waitFor([&] { return lockHolderLine(copy) == QByteArray::number(onCopy->processId()); }, 30000));
    EXPECT_TRUE(waitFor([&] { return !windowsOf(onCopy->processId(), QStringLiteral("^Kestavon$")).isEmpty(); }, 30000))
        << "the program on the copy shows no settings window";
    EXPECT_FALSE(err.contains("数据文件夹正由另一个 Kestavon 使用")) << err.text.toStdString();
    EXPECT_EQ(onCopy->state(), QProcess::Running);
    EXPECT_EQ(lockHolderLine(data), QByteArray::number(kestavon->processId()));
    stop(*onCopy);
    stop(*kestavon);
}
