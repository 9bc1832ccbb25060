// Front application, selected text, launching and the trust probe on a real X server.
#include "PlatformDesktop.h"

#include "platform/linux/XdgApplicationCatalogue.h"
#include "platform/linux/XdgDesktopLauncher.h"
#include "platform/x11/X11FrontApplicationProvider.h"
#include "platform/x11/X11KeyPoster.h"
#include "platform/x11/X11SelectionReader.h"
#include "platform/x11/X11TrustProbe.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <csignal>

namespace {

// Runs the platform services in the test process against a private X desktop, while probe
// processes play the other applications. What the services find comes from three places: the
// windows and selections of those probes, desktop entries below XDG_DATA_HOME, and MIME defaults
// below XDG_CONFIG_HOME. Tests write the files first and build the catalogue afterwards, and they
// start a probe before asking who is in front. Opening and launching return at once, so later
// results are awaited by running the event loop.
class PlatformDesktopServices : public PlatformDesktopTest
{
protected:
    static QString dataHome() { return qEnvironmentVariable("XDG_DATA_HOME"); }
    // Creates the parent folder and replaces earlier content. A failed ASSERT in here returns from
    // this helper only; the calling test is marked as failed but goes on.
    static void writeFile(const QString &path, const QString &text, bool executable = false)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
        f.close();
        if (executable)
            f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    }
    // A file that cannot be opened reads as empty, so a poll can start before the opener has
    // created its log.
    static QString readFile(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // Both places come from the environment, not from the fixture. Entries left there could change
    // the application ids or default openers that the next test finds.
    void TearDown() override
    {
        QDir(dataHome() + "/applications").removeRecursively();
        QFile::remove(qEnvironmentVariable("XDG_CONFIG_HOME") + "/mimeapps.list");
    }
};

TEST_F(PlatformDesktopServices, FrontApplicationOfAnotherProcessWithItsApplicationId)
{
    // With an entry, the id is the file name without ".desktop", found through StartupWMClass.
    // Without one, the id falls back to the window class itself.
    const struct
    {
        const char *desktopFile; // written before the catalogue is read; empty: none
        QString expectedId;
    } cases[] = {
        {"[Desktop Entry]\nType=Application\nName=Probe\nExec=probe\nStartupWMClass=KvProbe\n", "org.example.Probe"}, // class matched without case
        {"", "kvprobe"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expectedId.toStdString());
        // Both cases run within one test, before TearDown, so the entry of the first has to be
        // removed here or the second would find it too.
        if (*c.desktopFile)
            writeFile(dataHome() + "/applications/org.example.Probe.desktop", c.desktopFile);
        else
            QFile::remove(dataHome() + "/applications/org.example.Probe.desktop");
        // The class and the instance get different values, so a provider that mixed up the two
        // would fail below.
        const Probe probe = startProbe({"--class", "kvprobe"}, {"RESOURCE_NAME=kvprobe-instance"});
        XdgApplicationCatalogue catalogue;
        X11FrontApplicationProvider provider(catalogue, x.display());
        // Asked once without polling: startProbe has already waited for the probe to report its
        // focus.
        const auto front = provider.frontmost();
        ASSERT_TRUE(front.has_value());
        EXPECT_EQ(front->pid, probe.pid);
        EXPECT_EQ(front->windowClass, QStringLiteral("kvprobe")); // Qt names the class after the application
        EXPECT_EQ(front->windowInstance, QStringLiteral("kvprobe-instance"));
        EXPECT_EQ(front->applicationId, c.expectedId);
        EXPECT_FALSE(front->isOwnProcess);
        EXPECT_EQ(provider.current(), front);
        probe.process->stop();
    }
}

TEST_F(PlatformDesktopServices, OwnWindowInFrontIsNoFrontApplication)
{
    // This needs a process with a window of its own, so the provider runs inside the helper and
    // reports over its output.
    kvtest::ChildProcess *self = x.spawn(kvtest::helperProgram(), kvtest::helperArguments("platform_front_self"));
    QString shown, line;
    ASSERT_TRUE(self->waitForLine([](const QString &l) { return l.startsWith("shown "); }, 30000, &shown));
    const auto isFront = [](const QString &l) { return l.startsWith("front "); };
    // The window manager may keep a new window without user input out of front
    // (focus-stealing prevention); bring it forward the way a task bar would.
    if (!self->waitForLine(isFront, 2000, &line)) {
        xdo({"windowactivate", shown.section(' ', 1, 1)});
        ASSERT_TRUE(self->waitForLine(isFront, 30000, &line));
    }
    // frontmost() still finds the window and marks it as its own, while current() yields nothing
    // for it.
    EXPECT_EQ(line, "front own=1 current=0");
}

TEST_F(PlatformDesktopServices, SelectionIsReadOnlyFromItsOwner)
{
    const QString text = QString::fromUtf8("选中的文字 selected text");
    const Probe owner = startProbe({"--select", text});
    // Started last, so this window has the focus while the first still owns the selection. The
    // reader must go by the owner's process, not by the focus.
    const Probe other = startProbe({"--title", "other"});
    X11SelectionReader reader(x.display());
    const SelectionProbeResult mine = reader.read(owner.pid, 450);
    ASSERT_TRUE(mine.text.has_value());
    EXPECT_EQ(*mine.text, text);
    const SelectionProbeResult foreign = reader.read(other.pid, 450);
    EXPECT_FALSE(foreign.text.has_value()); // owned by another application: not taken
    EXPECT_FALSE(foreign.allowsCopy);
}

TEST_F(PlatformDesktopServices, LargeSelectionArrivesInPieces)
{
    // Each character takes three bytes in UTF-8, so 300000 of them make 900000 bytes to transfer.
    // The size check below counts UTF-16 units, one per character.
    const Probe owner = startProbe({"--select-long", "300000"});
    X11SelectionReader reader(x.display());
    const SelectionProbeResult r = reader.read(owner.pid, 5000);
    ASSERT_TRUE(r.text.has_value());
    EXPECT_EQ(r.text->size(), 300000);
    EXPECT_EQ(r.text->front(), QChar(0x957F));
}

TEST_F(PlatformDesktopServices, ASelectionOwnerThatNeverAnswersEndsAtTheDeadline)
{
    // A stopped process stays the registered owner on the server but cannot answer requests, which
    // is the case that could block a reader.
    const Probe owner = startProbe({"--select", "frozen"});
    ::kill(static_cast<pid_t>(owner.pid), SIGSTOP);
    X11SelectionReader reader(x.display());
    QElapsedTimer t;
    t.start();
    const SelectionProbeResult r = reader.read(owner.pid, 300);
    // Taken before the owner is resumed, so its late answer cannot count as a timely return.
    const qint64 elapsed = t.elapsed();
    ::kill(static_cast<pid_t>(owner.pid), SIGCONT);
    EXPECT_FALSE(r.text.has_value());
    EXPECT_LT(elapsed, 5000); // it came back instead of waiting for the frozen owner
}

TEST_F(PlatformDesktopServices, ApplicationsFoldersAndFilesOpenThroughTheDesktop)
{
    QTemporaryDir work;
    const QString log = work.filePath("opened.log");
    const QString launched = work.filePath("launched");
    // The script logs its first argument, one per line, which shows exactly what path the desktop
    // handed over.
    writeFile(work.filePath("opener.sh"), "#!/bin/sh\necho \"$1\" >> '" + log + "'\n", true);
    writeFile(dataHome() + "/applications/kvtest-opener.desktop",
              "[Desktop Entry]\nType=Application\nName=Opener\nNoDisplay=true\nMimeType=inode/directory;text/plain;\nExec="
                  + work.filePath("opener.sh") + " %f\n");
    writeFile(dataHome() + "/applications/kvtest-launch.desktop",
              "[Desktop Entry]\nType=Application\nName=Launch Me\nExec=touch \"" + launched + "\"\n");
    writeFile(qEnvironmentVariable("XDG_CONFIG_HOME") + "/mimeapps.list",
              "[Default Applications]\ninode/directory=kvtest-opener.desktop\ntext/plain=kvtest-opener.desktop\n");
    // The space in the name checks that the path reaches the opener as a single argument.
    const QString folder = work.filePath("a folder");
    QDir().mkpath(folder);
    const QString file = work.filePath("notes.txt");
    writeFile(file, "hello\n");

    x.exportToThisProcess(); // the opener runs on the test desktop
    XdgApplicationCatalogue catalogue;
    XdgDesktopLauncher launcher(catalogue);
    QSignalSpy failures(&launcher, &DesktopLauncher::openFailed);
    // The surrounding spaces and the missing ".desktop" are deliberate: the launcher has to accept
    // both.
    ASSERT_TRUE(launcher.launchApplication(" kvtest-launch ").ok());
    ASSERT_TRUE(launcher.openPath(folder).ok());
    ASSERT_TRUE(launcher.openPath(file).ok());
    EXPECT_TRUE(pumpUntil([&] { return QFile::exists(launched); }));
    // The two openers are separate processes and may finish in either order, so the log is
    // searched rather than compared as a whole.
    EXPECT_TRUE(pumpUntil([&] {
        const QString opened = readFile(log);
        return opened.contains(folder + "\n") && opened.contains(file + "\n");
    }));
    // Leaves time for a failure signal that arrives after the openers have done their work.
    pumpFor(200);
    EXPECT_EQ(failures.count(), 0) << (failures.isEmpty() ? std::string() : failures.first().at(1).toString().toStdString());

    // Missing targets are errors at once, not silence.
    const struct
    {
        // The calls run while the array is being filled. A blank application id counts as not
        // found, but a blank path is an invalid argument.
        PlatformResult result;
        PlatformError::Code code;
    } errors[] = {
        {launcher.launchApplication("no.such.Application"), PlatformError::Code::NotFound},
        {launcher.launchApplication("   "), PlatformError::Code::NotFound},
        {launcher.openPath(work.filePath("gone")), PlatformError::Code::NotFound},
        {launcher.openPath(" "), PlatformError::Code::InvalidArgument},
        {launcher.openUrl("not a url"), PlatformError::Code::InvalidArgument},
    };
    for (const auto &e : errors) {
        EXPECT_FALSE(e.result.ok());
        EXPECT_EQ(e.result.code(), e.code);
        EXPECT_FALSE(e.result.message().isEmpty());
    }
}

TEST_F(PlatformDesktopServices, AnOpenerThatFailsIsReported)
{
    QTemporaryDir work;
    const QString file = work.filePath("data.kvunknown");
    // The leading NUL and the unknown extension keep the file from being taken for plain text.
    writeFile(file, QString(QChar(0)) + "binary");
    XdgApplicationCatalogue catalogue;
    // The second argument puts the standard program `false`, which only exits with an error, in
    // place of the opener.
    XdgDesktopLauncher launcher(catalogue, QStringLiteral("false"));
    QSignalSpy failures(&launcher, &DesktopLauncher::openFailed);
    // Starting the opener succeeds, so the result is fine here and the failure can only come later
    // through the signal.
    ASSERT_TRUE(launcher.openPath(file).ok());
    ASSERT_TRUE(pumpUntil([&] { return failures.count() == 1; }));
    EXPECT_EQ(failures.first().at(0).toString(), file);
    EXPECT_FALSE(failures.first().at(1).toString().isEmpty());
}

TEST_F(PlatformDesktopServices, TrustedExactlyWithXInput2AndXTest)
{
    EXPECT_TRUE(X11TrustProbe(x.display()).isTrusted());
    kvtest::XServer::Options noXTest;
    noXTest.windowManager = false;
    noXTest.xvfbArguments = {"-extension", "XTEST"};
    kvtest::XServer bare(noXTest);
    ASSERT_TRUE(bare.start()) << bare.error().toStdString();
    EXPECT_FALSE(X11TrustProbe(bare.display()).isTrusted());
    X11KeyPoster poster(bare.display());
    EXPECT_EQ(poster.availability().code(), PlatformError::Code::NotAvailable);
    // openSession() still returns an object without XTEST; it is the post that reports the error.
    EXPECT_FALSE(poster.openSession()->post(8, true, 0).ok());
    EXPECT_FALSE(X11TrustProbe(":987654").isTrusted()); // no server at all
}

} // namespace
