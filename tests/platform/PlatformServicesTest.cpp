// Parts of the real services that need no display.
#include "platform/ScreenLocator.h"
#include "platform/linux/XdgApplicationCatalogue.h"
#include "platform/linux/XdgDesktopLauncher.h"
#include "platform/x11/X11Clipboard.h"
#include "platform/x11/X11SelectionReader.h"

#include "support/QtTestPrinters.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The calls run while the array is being built; the loop only compares their results. Only the
// case with an existing path gets as far as the opener, whose absence turns into LaunchFailed,
// while the others are refused earlier.
TEST(XdgDesktopLauncher, BlankAndMissingTargetsFailAtOnce)
{
    QTemporaryDir empty;
    XdgApplicationCatalogue catalogue({empty.path()});
    XdgDesktopLauncher launcher(catalogue, "/nonexistent/opener");
    const struct
    {
        PlatformResult result;
        PlatformError::Code code;
    } cases[] = {
        {launcher.launchApplication(""), PlatformError::Code::NotFound},
        {launcher.launchApplication("org.example.Missing"), PlatformError::Code::NotFound},
        {launcher.openPath("  "), PlatformError::Code::InvalidArgument},
        {launcher.openPath(empty.filePath("nothing-here")), PlatformError::Code::NotFound},
        {launcher.openPath(empty.path()), PlatformError::Code::LaunchFailed}, // opener missing
        {launcher.openUrl(""), PlatformError::Code::InvalidArgument},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.result.code(), c.code) << c.result.message().toStdString();
        EXPECT_FALSE(c.result.message().isEmpty());
    }
}

// Known class names and the extra one handed to the constructor must both count as terminals. The
// classes are tried with process id 0; the last check passes the id of the running test instead.
TEST(X11SelectionReader, TerminalsAreRecognisedByClassAndProgram)
{
    X11SelectionReader reader(":0", {"my-term"});
    for (const char *cls : {"XTerm", "URxvt", "kitty", "Alacritty", "Gnome-terminal", "my-term"})
        EXPECT_TRUE(reader.isTerminal(0, cls)) << cls;
    for (const char *cls : {"Firefox-esr", "Gedit", ""})
        EXPECT_FALSE(reader.isTerminal(0, cls)) << cls;
    EXPECT_FALSE(reader.isTerminal(QCoreApplication::applicationPid(), "")); // this test is no terminal
}

// Ids must survive a round trip: asking twice gives the same nonzero number, and that number leads
// back to the same screen. A null screen has no id, and an unknown id gives a null pointer rather
// than the primary screen that unknown points fall back to.
TEST(ScreenLocator, PointsFindTheirScreenAndIdsAreStable)
{
    QScreen *primary = QGuiApplication::primaryScreen();
    ASSERT_NE(primary, nullptr);
    const QRect g = primary->geometry();
    EXPECT_EQ(ScreenLocator::screenContainingPoint(g.center()), primary);
    EXPECT_EQ(ScreenLocator::screenContainingPoint(QPointF(-100000, -100000)), primary); // falls back
    const auto id = ScreenLocator::displayId(primary);
    ASSERT_TRUE(id.has_value());
    EXPECT_NE(*id, 0u);
    EXPECT_EQ(ScreenLocator::displayId(primary), id);
    EXPECT_EQ(ScreenLocator::screenForDisplayId(*id), primary);
    EXPECT_FALSE(ScreenLocator::displayId(nullptr).has_value());
    EXPECT_EQ(ScreenLocator::screenForDisplayId(*id + 1), nullptr);
}

// The clipboard's own bookkeeping on Qt's in-process clipboard (no other application can
// fetch here, so a restore only waits for its delay).
TEST(X11Clipboard, ChangeCountAndRestoreAfterPaste)
{
    // Created before the first setText() so that it is there to count that change.
    X11Clipboard clipboard;
    QGuiApplication::clipboard()->setText("earlier");
    const quint64 afterOther = clipboard.changeCount();
    EXPECT_GE(afterOther, 1u);
    const auto before = clipboard.snapshot();
    ASSERT_TRUE(before.has_value());
    ASSERT_EQ(before->items.size(), 1);
    EXPECT_EQ(before->items.first().value("text/plain"), "earlier");

    // In the first round nobody interferes and the old text returns. In the second another copy
    // arrives before the delay of 50 ms is over, so restoreDone carries false and the newer text
    // stays.
    for (bool someoneCopies : {false, true}) {
        SCOPED_TRACE(someoneCopies);
        QGuiApplication::clipboard()->setText("earlier");
        clipboard.writeText("粘贴");
        EXPECT_EQ(clipboard.text(), "粘贴");
        // The text() call just above reads the clipboard from this process, and such a read must
        // not count as a delivery.
        EXPECT_EQ(clipboard.deliveryCount(), 0u);
        // Taken after writeText() on purpose: with an earlier number our own write would look like
        // a copy by someone else, and the restore would be dropped.
        const quint64 count = clipboard.changeCount();
        QSignalSpy done(&clipboard, &Clipboard::restoreDone);
        clipboard.restoreAfterPaste(*before, count, 50, 500);
        if (someoneCopies)
            QGuiApplication::clipboard()->setText("copied meanwhile");
        // Three seconds is well above both times given to restoreAfterPaste(), so a timeout here
        // means that the signal never came.
        ASSERT_TRUE(done.wait(3000));
        EXPECT_EQ(done.first().first().toBool(), !someoneCopies);
        EXPECT_EQ(clipboard.text(), someoneCopies ? QString("copied meanwhile") : QString("earlier"));
    }

    // An empty snapshot empties the clipboard again.
    clipboard.restore(ClipboardSnapshot{});
    EXPECT_EQ(clipboard.text(), "");
    EXPECT_TRUE(clipboard.snapshot()->isEmpty());
}

} // namespace
