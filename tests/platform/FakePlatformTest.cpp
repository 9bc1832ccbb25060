// The fakes are what every other unit test stands on: check that they behave like the real
// services in the points tests rely on.
#include "fakes/FakePlatform.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// Releases run in reverse order of pressing, so 8 goes up before 55. Then 55, 56, 58 and 59 are
// released whether held or not, which is why 55 goes up twice: 2 presses, 2 releases and 4
// modifiers make 8 events.
TEST(FakeKeyPoster, SessionReleasesHeldKeysThenTheFourModifiers)
{
    FakeKeyPoster poster;
    {
        auto s = poster.openSession();
        ASSERT_TRUE(s->post(55, true, 0x100000).ok());
        ASSERT_TRUE(s->post(8, true, 0x100000).ok());
        EXPECT_EQ(s->heldKeys(), (QList<quint16>{55, 8}));
    } // destructor releases
    const QList<PostedKey> expected = {{55, true, 0x100000}, {8, true, 0x100000}, {8, false, 0},
                                       {55, false, 0},       {55, false, 0},       {56, false, 0},
                                       {58, false, 0},       {59, false, 0}};
    EXPECT_EQ(poster.posted(), expected);
    EXPECT_EQ(poster.sessionsOpened(), 1);
    EXPECT_EQ(poster.sessionsClosed(), 1);
}

TEST(FakeKeyPoster, ExplicitReleaseIsNotRepeatedByTheDestructor)
{
    FakeKeyPoster poster;
    {
        auto s = poster.openSession();
        s->post(6, true, 0);
        s->post(6, false, 0);
        s->releaseAll();
    }
    // One press, one release and four modifier releases from releaseAll() make 6; a second round
    // from the destructor would make 10.
    EXPECT_EQ(poster.posted().size(), 6);
}

TEST(FakeClipboard, PendingRestoreOnlyWhenNothingChanged)
{
    FakeClipboard cb;
    cb.setText("old");
    const auto before = *cb.snapshot();
    for (bool userCopies : {false, true}) {
        SCOPED_TRACE(userCopies);
        cb.writeText("pasted");
        // The change count is taken after writeText(), so it stands for the pasted text. A later
        // setText() alters it, and the restore then gives up and leaves the user's text.
        cb.restoreAfterPaste(before, cb.changeCount(), 200, 2000);
        if (userCopies)
            cb.setText("user");
        EXPECT_EQ(cb.finishPendingRestore(), !userCopies);
        EXPECT_EQ(cb.text(), userCopies ? QString("user") : QString("old"));
    }
}

TEST(FakeMouseWakeWatch, PressFilterDecidesAndNothingIsReportedWhenStopped)
{
    FakePlatform fp;
    Platform p = fp.platform();
    QSignalSpy pressed(&p.mouseWake(), &MouseWakeWatch::pressed);
    // Pressed before start(), so it must not be reported.
    fp.mouseWake.press({1, 1});
    EXPECT_EQ(pressed.count(), 0);
    ASSERT_TRUE(p.mouseWake().start(2).ok());
    p.mouseWake().setPressFilter([](QPointF pos) {
        return pos.x() > 100 ? MouseWakeWatch::PressDecision::ReplayNow
                             : MouseWakeWatch::PressDecision::Capture;
    });
    // x = 10 is captured and signalled; x = 200 is over the limit of 100, so it goes to the replay
    // list and raises no signal.
    fp.mouseWake.press({10, 10});
    fp.mouseWake.press({200, 10});
    EXPECT_EQ(pressed.count(), 1);
    EXPECT_EQ(fp.mouseWake.replayedPresses, (QList<QPointF>{{200, 10}}));
}

TEST(FakeFrontApplicationProvider, OwnProcessIsNotCurrent)
{
    FakeFrontApplicationProvider f;
    f.setFront(42, "org.example.Editor");
    EXPECT_EQ(f.current()->pid, 42);
    f.setOwnInFront(7);
    EXPECT_FALSE(f.current().has_value());
    EXPECT_TRUE(f.isOwnApplicationInFront());
}

} // namespace
