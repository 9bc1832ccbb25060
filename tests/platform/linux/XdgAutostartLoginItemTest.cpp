// Launch at login through the XDG autostart entry: the Exec quoting that must start
// exactly this program whatever its path holds, what counts as enabled, and writes that
// leave the earlier state whole when they fail.
#include "platform/linux/XdgAutostartEntry.h"
#include "platform/linux/XdgAutostartLoginItem.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QString execValue(const QByteArray &fileText)
{
    for (const QByteArray &line : fileText.split('\n'))
        if (line.startsWith("Exec="))
            return QString::fromUtf8(line.mid(5));
    return {};
}

// The names of the entries in a folder, hidden ones too.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Runs check as an ordinary user: as root, in a child process that has given up root
// (root writes anywhere, so a read-only folder would not be read-only). The child's
// message comes back through a pipe.
bool runUnprivileged(const std::function<bool(QString *message)> &check, QString *message)
{
    if (::geteuid() != 0)
        return check(message);
    int fds[2];
    if (::pipe(fds) != 0)
        return false;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        QString text;
        const bool ok = check(&text);
        const QByteArray bytes = text.toUtf8();
        (void)!::write(fds[1], bytes.constData(), size_t(bytes.size()));
        ::_exit(ok ? 0 : 1);
    }
    ::close(fds[1]);
    QByteArray bytes;
    char buffer[512];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
        bytes.append(buffer, n);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    *message = QString::fromUtf8(bytes);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Autostart
{
    QTemporaryDir base;
    QString program;
    XdgAutostartLoginItem item;

    explicit Autostart(QString programPath = QStringLiteral("/usr/bin/kestavon"))
        : program(std::move(programPath))
        , item({base.path() + QStringLiteral("/config/autostart"), QStringLiteral("kestavon.desktop"),
                [this] { return program; }})
    {
    }
    QString folder() const { return base.path() + QStringLiteral("/config/autostart"); }
    QString entry() const { return folder() + QStringLiteral("/kestavon.desktop"); }
};

} // namespace

TEST(XdgAutostartEntry, ExecQuotingStartsExactlyThisProgram)
{
    // The value after "Exec=" as it stands in the file: quoted, with ", `, $ and \ escaped
    // inside the quotes, "%" doubled, and then the string escapes (so one backslash of
    // the path is four in the file).
    const struct
    {
        QString path;
        QString exec;
    } rows[] = {
        {QStringLiteral("/usr/bin/kestavon"), QStringLiteral(R"("/usr/bin/kestavon")")},
        {QStringLiteral("/opt/My Apps/kestavon"), QStringLiteral(R"("/opt/My Apps/kestavon")")},
        {QStringLiteral(R"(/home/a"b/kestavon)"), QStringLiteral(R"("/home/a\\"b/kestavon")")},
        {QStringLiteral("/home/o'brien/kestavon"), QStringLiteral(R"("/home/o'brien/kestavon")")},
        // With "%" the path is the shell's $0 (launchers look for the first word as written).
        {QStringLiteral("/tmp/100%/kestavon"), QStringLiteral(R"(/bin/sh -c "exec \\"\\$0\\"" "/tmp/100%%/kestavon")")},
        {QStringLiteral("/tmp/%f %U/kestavon"),
         QStringLiteral(R"(/bin/sh -c "exec \\"\\$0\\"" "/tmp/%%f %%U/kestavon")")},
        {QStringLiteral("/home/a=b%c/kestavon"),
         QStringLiteral(R"(/bin/sh -c "exec \\"\\$0\\"" "/home/a=b%%c/kestavon")")},
        {QStringLiteral("/home/a=b/kestavon"), QStringLiteral(R"("/home/a=b/kestavon")")},
        {QStringLiteral(R"(/tmp/a\b/kestavon)"), QStringLiteral(R"("/tmp/a\\\\b/kestavon")")},
        {QStringLiteral("/tmp/$HOME/`id`;|&<>*?#()~/kestavon"),
         QStringLiteral(R"("/tmp/\\$HOME/\\`id\\`;|&<>*?#()~/kestavon")")},
        {QStringLiteral("/tmp/line\nbreak\ttab/kestavon"), QStringLiteral(R"("/tmp/line\nbreak\ttab/kestavon")")},
        {QStringLiteral("/home/用户/轮盘 工具/kestavon"), QStringLiteral(R"("/home/用户/轮盘 工具/kestavon")")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.path.toStdString());
        const QByteArray text = XdgAutostartEntry::fileText(row.path);
        EXPECT_EQ(execValue(text), row.exec);
        const auto words = XdgAutostartEntry::execArguments(row.exec);
        ASSERT_TRUE(words.has_value());
        EXPECT_EQ(words->last(), row.path);
        EXPECT_EQ(words->size(), row.path.contains('%') ? 4 : 1);
        EXPECT_EQ(XdgAutostartEntry::classify(text, row.path), XdgAutostartEntry::State::ours);
    }

    // An entry of an earlier version that hands a path with "=" to env never started the
    // program (env takes the word for an assignment): it is not counted as switched on.
    const QByteArray envEntry =
        "[Desktop Entry]\nType=Application\nName=K\nExec=/usr/bin/env \"/home/a=b%%c/kestavon\"\n";
    EXPECT_EQ(XdgAutostartEntry::classify(envEntry, QStringLiteral("/home/a=b%c/kestavon")),
              XdgAutostartEntry::State::foreign);
    EXPECT_EQ(XdgAutostartEntry::classify(QByteArray(envEntry).replace("a=b", "ab"), QStringLiteral("/home/ab%c/kestavon")),
              XdgAutostartEntry::State::ours);
}

TEST(XdgAutostartEntry, ReadsExecValuesAsTheSessionDoes)
{
    const struct
    {
        QString exec;
        std::optional<QStringList> words;
    } rows[] = {
        {QStringLiteral("kestavon --hidden"), QStringList{"kestavon", "--hidden"}},
        {QStringLiteral(R"("/a b/c" "%%x")"), QStringList{"/a b/c", "%x"}},
        {QStringLiteral(R"(\s/lead)"), QStringList{"/lead"}},         // \s is a blank
        {QStringLiteral(R"("/a\\b")"), QStringList{R"(/a\b)"}},        // a lone backslash stays
        {QStringLiteral(R"("/a\\\\b")"), QStringList{R"(/a\b)"}},
        {QStringLiteral(R"("/open)"), std::nullopt},                  // quote left open
        {QStringLiteral(R"("/a\"b")"), std::nullopt},                 // \" is not a string escape
        {QStringLiteral(R"(/trailing\)"), std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.exec.toStdString());
        EXPECT_EQ(XdgAutostartEntry::execArguments(row.exec), row.words);
    }
}

TEST(XdgAutostartLoginItem, EnabledMeansOursAndSwitchedOn)
{
    const QString ours = QStringLiteral("/opt/My Apps/kestavon");
    const QByteArray written = XdgAutostartEntry::fileText(ours);
    const struct
    {
        const char *name;
        std::optional<QByteArray> file; // none: no file
        LoginItemStatus status;
    } rows[] = {
        {"missing", std::nullopt, LoginItemStatus::notRegistered},
        {"ours", written, LoginItemStatus::enabled},
        {"ours with arguments",
         "[Desktop Entry]\nType=Application\nName=K\nExec=\"/opt/My Apps/kestavon\" --quiet\n",
         LoginItemStatus::enabled},
        {"foreign program", "[Desktop Entry]\nType=Application\nName=K\nExec=/usr/bin/other\n",
         LoginItemStatus::notRegistered},
        {"our path unquoted (splits at the blank)",
         "[Desktop Entry]\nType=Application\nName=K\nExec=/opt/My Apps/kestavon\n",
         LoginItemStatus::notRegistered},
        {"Hidden=true", written + "Hidden=true\n", LoginItemStatus::notRegistered},
        {"Hidden=false", written + "Hidden=false\n", LoginItemStatus::enabled},
        {"disabled for GNOME",
         QByteArray(written).replace("X-GNOME-Autostart-enabled=true", "X-GNOME-Autostart-enabled=false"),
         LoginItemStatus::notRegistered},
        {"keys of another group", written + "[Desktop Action x]\nHidden=true\n", LoginItemStatus::enabled},
        {"not an application", QByteArray(written).replace("Type=Application", "Type=Link"),
         LoginItemStatus::notRegistered},
        {"not a desktop entry", "garbage\n", LoginItemStatus::notRegistered},
        {"empty", "", LoginItemStatus::notRegistered},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Autostart a(ours);
        if (row.file) {
            ASSERT_TRUE(QDir().mkpath(a.folder()));
            writeFile(a.entry(), *row.file);
        }
        EXPECT_EQ(a.item.status(), row.status);
    }

    // A program whose location cannot be determined is "not found", file or not.
    Autostart unknown(QString{});
    EXPECT_EQ(unknown.item.status(), LoginItemStatus::notFound);
    const PlatformResult r = unknown.item.registerItem();
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.code(), PlatformError::Code::NotFound);
    EXPECT_FALSE(QFile::exists(unknown.entry()));
}

TEST(XdgAutostartLoginItem, ARelativeExecIsFoundThroughThePath)
{
    QTemporaryDir bin;
    const QString program = bin.filePath(QStringLiteral("kestavon"));
    writeFile(program, "#!/bin/sh\n");
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()) + ':' + oldPath);
    Autostart a(program);
    ASSERT_TRUE(QDir().mkpath(a.folder()));
    writeFile(a.entry(), "[Desktop Entry]\nType=Application\nName=K\nExec=kestavon\n");
    EXPECT_EQ(a.item.status(), LoginItemStatus::enabled);
    qputenv("PATH", oldPath);
}

TEST(XdgAutostartLoginItem, RegisterWritesAnOwnerOnlyEntryAndUnregisterRemovesOnlyOurs)
{
    Autostart a(QStringLiteral("/opt/My Apps/kestavon"));
    ASSERT_TRUE(a.item.registerItem().ok());
    EXPECT_EQ(a.item.status(), LoginItemStatus::enabled);
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(a.entry()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(a.folder()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(entries(a.folder()), QStringList{QStringLiteral("kestavon.desktop")}); // no temporary left

    // Registering over a disabled entry of ours switches it on again.
    writeFile(a.entry(), readFile(a.entry()) + "Hidden=true\n");
    EXPECT_EQ(a.item.status(), LoginItemStatus::notRegistered);
    ASSERT_TRUE(a.item.registerItem().ok());
    EXPECT_EQ(a.item.status(), LoginItemStatus::enabled);
    EXPECT_EQ(entries(a.folder()), QStringList{QStringLiteral("kestavon.desktop")});

    ASSERT_TRUE(a.item.unregisterItem().ok());
    EXPECT_FALSE(QFile::exists(a.entry()));
    EXPECT_EQ(a.item.status(), LoginItemStatus::notRegistered);
    EXPECT_TRUE(a.item.unregisterItem().ok()); // nothing there: nothing to do

    // Another program's entry of the same name is left alone.
    const QByteArray foreign = "[Desktop Entry]\nType=Application\nName=K\nExec=/usr/bin/other\n";
    writeFile(a.entry(), foreign);
    EXPECT_TRUE(a.item.unregisterItem().ok());
    EXPECT_EQ(readFile(a.entry()), foreign);
}

TEST(XdgAutostartLoginItem, AFailedChangeLeavesTheEarlierState)
{
    // The autostart folder cannot be made: a file stands in its place.
    {
        Autostart a;
        ASSERT_TRUE(QDir().mkpath(a.base.path() + QStringLiteral("/config")));
        writeFile(a.folder(), "not a folder");
        const PlatformResult r = a.item.registerItem();
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(r.message().contains(a.folder())) << r.message().toStdString();
        EXPECT_EQ(readFile(a.folder()), QByteArray("not a folder"));
        EXPECT_EQ(a.item.status(), LoginItemStatus::notRegistered);
    }

    // A read-only autostart folder: switching on fails and leaves no file; switching an
    // enabled entry off fails and leaves it whole and enabled.
    Autostart a;
    ASSERT_TRUE(a.item.registerItem().ok());
    const QByteArray before = readFile(a.entry());
    for (QString dir = a.folder(); dir.startsWith(a.base.path()); dir = QFileInfo(dir).path())
        ::chmod(QFile::encodeName(dir).constData(), 0755);
    ::chmod(QFile::encodeName(a.folder()).constData(), 0555);
    if (::geteuid() == 0) { // the entry stays the unprivileged user's own, the folder does not
        ASSERT_EQ(::chown(QFile::encodeName(a.entry()).constData(), 65534, 65534), 0);
    }

    QString message;
    const bool offFailed = runUnprivileged(
        [&](QString *m) {
            const PlatformResult r = a.item.unregisterItem();
            *m = r.message();
            return !r.ok();
        },
        &message);
    EXPECT_TRUE(offFailed) << message.toStdString();
    EXPECT_TRUE(message.contains(a.entry())) << message.toStdString();
    EXPECT_EQ(readFile(a.entry()), before);
    EXPECT_EQ(a.item.status(), LoginItemStatus::enabled);

    ::chmod(QFile::encodeName(a.folder()).constData(), 0755);
    ASSERT_TRUE(QFile::remove(a.entry()));
    ::chmod(QFile::encodeName(a.folder()).constData(), 0555);
    const bool onFailed = runUnprivileged(
        [&](QString *m) {
            const PlatformResult r = a.item.registerItem();
            *m = r.message();
            return !r.ok();
        },
        &message);
    EXPECT_TRUE(onFailed) << message.toStdString();
    EXPECT_TRUE(message.contains(a.entry())) << message.toStdString();
    ::chmod(QFile::encodeName(a.folder()).constData(), 0755);
    EXPECT_TRUE(entries(a.folder()).isEmpty()) << entries(a.folder()).join(' ').toStdString();
    EXPECT_EQ(a.item.status(), LoginItemStatus::notRegistered);
}

// GLib's launcher (what GNOME's session uses for autostart entries) reads the entry we
// wrote and starts the very program, wherever a user may keep it.
TEST(XdgAutostartLoginItem, TheDesktopsOwnLauncherStartsThisProgram)
{
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    if (gio.isEmpty())
        GTEST_SKIP() << "gio is not installed";
    const QString folders[] = {
        QStringLiteral(R"(My "Apps" 100% $HOME \ `x`)"),
        QStringLiteral("a=b%c"),
        QStringLiteral("a=b"),
        QStringLiteral("x;y&z|w 'q' $(id) %f %U"),
        QStringLiteral("工具 100%=满"),
    };
    for (const QString &name : folders) {
        SCOPED_TRACE(name.toStdString());
        QTemporaryDir base;
        const QString folder = base.filePath(name);
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString program = folder + QStringLiteral("/kestavon run");
        const QString marker = base.filePath(QStringLiteral("started"));
        writeFile(program, "#!/bin/sh\nprintf '%s' \"$0\" > '" + QFile::encodeName(marker) + "'\n");
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        XdgAutostartLoginItem item({base.filePath(QStringLiteral("autostart")), QStringLiteral("kestavon.desktop"),
                                    [program] { return program; }});
        ASSERT_TRUE(item.registerItem().ok());
        EXPECT_EQ(item.status(), LoginItemStatus::enabled);
        QProcess launch;
        launch.start(gio, {QStringLiteral("launch"), item.entryPath()});
        ASSERT_TRUE(launch.waitForFinished(20000));
        EXPECT_EQ(launch.exitCode(), 0) << launch.readAllStandardError().toStdString();
        // gio returns once the program was spawned; the marker follows when it has run.
        QElapsedTimer clock;
        clock.start();
        while (readFile(marker) != QFile::encodeName(program) && clock.elapsed() < 20000)
            QThread::msleep(20);
        EXPECT_EQ(QString::fromUtf8(readFile(marker)), program);
    }
}
