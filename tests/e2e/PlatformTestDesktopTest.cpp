// The private test desktop itself: it starts on a free display with a 0700 runtime folder
// and its own bus, and leaves no process behind.
#include "support/HttpTestServer.h"
#include "support/QtTestPrinters.h"
#include "support/XServer.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace {

// Running (a zombie waiting for a parent that does not reap counts as gone).
bool alive(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray s = stat.readAll();
    const int close = s.lastIndexOf(')');
    return close > 0 && close + 2 < s.size() && s.at(close + 2) != 'Z';
}

TEST(PlatformTestDesktop, StartsPrivatelyAndStopsEverythingItStarted)
{
    QList<qint64> pids;
    QString runtime;
    {
        kvtest::XServer x;
        ASSERT_TRUE(x.start()) << x.error().toStdString();
        EXPECT_TRUE(x.display().startsWith(':'));
        const QStringList env = x.environment();
        const QString runtimeEntry = env.filter(QRegularExpression("^XDG_RUNTIME_DIR=")).value(0);
        runtime = runtimeEntry.section('=', 1);
        ASSERT_FALSE(runtime.isEmpty());
        const QFileDevice::Permissions perms = QFileInfo(runtime).permissions();
        EXPECT_TRUE(perms.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        EXPECT_FALSE(perms & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                              | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther));
        EXPECT_EQ(env.filter(QRegularExpression("^DBUS_SESSION_BUS_ADDRESS=unix:")).size(), 1);
        // A program with a child of its own in the background.
        kvtest::ChildProcess *p = x.spawn("sh", {"-c", "sleep 300 & echo $!; echo $$; wait"});
        ASSERT_TRUE(p);
        QString line;
        ASSERT_TRUE(p->readLine(&line, 10000));
        pids << line.toLongLong();
        ASSERT_TRUE(p->readLine(&line, 10000));
        pids << line.toLongLong();
        QString wmCheck;
        EXPECT_EQ(x.run("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}, 10000, &wmCheck), 0);
        EXPECT_TRUE(wmCheck.contains("window id")) << wmCheck.toStdString(); // openbox is running
        for (qint64 pid : pids)
            EXPECT_TRUE(alive(pid));
    }
    for (qint64 pid : pids)
        EXPECT_FALSE(alive(pid)) << pid;
    EXPECT_FALSE(QFileInfo::exists(runtime));
}

// Openbox announces itself on the root window before it has read its settings, and a
// window mapped in between stayed unmapped until something else reached openbox: a tray
// host started at once never showed its panel. The desktop is up once openbox answers.
TEST(PlatformTestDesktop, AWindowMappedOnceItIsUpShowsThoughTheWindowManagerIsSlowToReadItsSettings)
{
    // Settings that take openbox a while to read: many key bindings.
    QTemporaryDir folder;
    const QString settings = folder.filePath(QStringLiteral("rc.xml"));
    {
        QFile file(settings);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n<keyboard>\n");
        for (int i = 0; i < 20000; ++i)
            file.write(QStringLiteral("<keybind key=\"W-F%1\"><action name=\"Execute\"><command>true</command>"
                                      "</action></keybind>\n").arg(i % 12 + 1).toLatin1());
        file.write("</keyboard>\n</openbox_config>\n");
    }
    kvtest::XServer::Options options;
    options.windowManagerArguments = {QStringLiteral("--config-file"), settings};
    kvtest::XServer x(options);
    ASSERT_TRUE(x.start()) << x.error().toStdString();

    // A window mapped at once; nothing else reaches the window manager meanwhile (xwininfo
    // only reads).
    ASSERT_TRUE(x.spawn(QStringLiteral("xev"), {QStringLiteral("-name"), QStringLiteral("early")}));
    QString state;
    EXPECT_TRUE(kvtest::waitUntil([&] {
        x.run(QStringLiteral("xwininfo"), {QStringLiteral("-name"), QStringLiteral("early")}, 10000, &state);
        return state.contains(QLatin1String("IsViewable"));
    }, 30000)) << "the window stayed unmapped: " << state.section(QStringLiteral("Map State:"), 1, 1).trimmed().toStdString();
}

} // namespace
