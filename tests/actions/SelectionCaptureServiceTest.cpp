/*
 * Checks how the text selected in another application is obtained, first by a probe and, if that
 * yields nothing and allows it, by posting a copy key and watching the clipboard. The capture
 * tests run on a stepped clock, so their times are exact milliseconds and nothing really waits.
 * Each capture reports once through a callback, often before the starting call returns, and
 * otherwise as the clock advances. The clipboard is saved before the copy and put back afterwards,
 * unless something else interfered. The last tests cover the source rules and the probe's use of
 * threads.
 */
#include "actions/SelectionCaptureService.h"
#include "fakes/FakePlatform.h"
#include "ScriptFakeUi.h"
#include "SelectionTestSupport.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using kvtest::probeNoCopy;
using kvtest::probeText;
using kvtest::ScriptedProbe;
using kvtest::SteppedClock;
using Status = SelectionCaptureOutcome::Status;

namespace {

constexpr qint32 sourcePid = 4242;
const QString sourceId = QStringLiteral("org.example.Editor");

class SelectionCapture : public ::testing::Test
{
public:
    SelectionCapture()
        : service({&fake.clipboard, &fake.selection, &fake.frontApplication, &fake.trust,
                   &fake.modifiers, &fake.keyPoster, &fake.userInput},
                  clock, probe.function())
    {
        fake.frontApplication.setFront(sourcePid, sourceId);
        fake.clipboard.setText(QStringLiteral("earlier clipboard"));
    }

    // Describes the application that the constructor puts in front, so a capture started with it
    // passes the source check unless a test changes the front.
    std::optional<SelectionSourceContext> source() const
    {
        return SelectionSourceContext{sourcePid, sourceId};
    }

    // Starts a capture; the outcome lands in `outcome`.
    std::shared_ptr<SelectionCaptureService::Capture> start()
    {
        // Cleared before the call because the callback may run inside capture, and clearing
        // afterwards would erase its answer.
        outcome.reset();
        doneAt = -1;
        return service.capture(source(), [this](const SelectionCaptureOutcome &o) {
            outcome = o;
            doneAt = clock.now;
        });
    }
    bool runToEnd() { return clock.runUntil([this] { return outcome.has_value(); }); }

    // The source application writes the clipboard at `time` (the copy is posted at 0).
    void copyProduces(qint64 time, const QString &text)
    {
        clock.at(time, [this, text] { fake.clipboard.setText(text); });
    }
    // Looks at the first posted event only: key code 8, pressed, with flags of exactly 0x100000.
    // An additional modifier in the flags would not match.
    bool copyWasPosted() const
    {
        const auto keys = fake.keyPoster.posted();
        return !keys.isEmpty() && keys.first().keyCode == 8 && keys.first().down
               && keys.first().flags == 0x100000;
    }

    FakePlatform fake;
    SteppedClock clock;
    ScriptedProbe probe;
    // Declared after the fakes, the clock and the probe, because its initialiser uses them and
    // members are built in order of declaration.
    SelectionCaptureService service;
    std::optional<SelectionCaptureOutcome> outcome;
    // The clock's time when the outcome arrived, or -1 while there is none.
    qint64 doneAt = -1;
};

TEST_F(SelectionCapture, NoSourceGivesTheCopiedTextOnly)
{
    service.capture(std::nullopt, [this](const SelectionCaptureOutcome &o) { outcome = o; });
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->status, Status::captured);
    EXPECT_EQ(outcome->selected, QString());
    EXPECT_EQ(outcome->copied, QStringLiteral("earlier clipboard"));
    EXPECT_TRUE(probe.calls.empty());
    // Without a source the capture ends before it asks about permission or calls the probe, and
    // the clipboard's text is still delivered.
    EXPECT_EQ(fake.trust.queries, 0);
    EXPECT_FALSE(service.isCapturing());
}

TEST_F(SelectionCapture, SourceNoLongerInFront)
{
    // The identifier still matches, but the process number differs, which is enough to fail.
    fake.frontApplication.setFront(sourcePid + 1, sourceId);
    start();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->status, Status::failed);
    EXPECT_EQ(outcome->error, SelectionCaptureError::sourceChanged);
}

TEST_F(SelectionCapture, UntrustedGivesNoSelection)
{
    fake.trust.trusted = false;
    start();
    ASSERT_TRUE(outcome);
    // Missing permission is not an error: the capture succeeds with an empty selection, so a
    // script can still use the copied text.
    EXPECT_EQ(outcome->status, Status::captured);
    EXPECT_EQ(outcome->selected, QString());
    EXPECT_TRUE(probe.calls.empty());
}

TEST_F(SelectionCapture, ProbedTextIsTakenWithoutCopying)
{
    probe.answers = {probeText(QStringLiteral("选中的 \"text\" $(x)\n2"))};
    start();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->selected, QStringLiteral("选中的 \"text\" $(x)\n2"));
    EXPECT_EQ(outcome->copied, QStringLiteral("earlier clipboard"));
    EXPECT_TRUE(fake.keyPoster.posted().isEmpty());
    // When the probe finds text the clipboard is merely read. No snapshot is taken and no key is
    // posted, so there is nothing to restore.
    EXPECT_EQ(fake.clipboard.snapshotCount, 0);
    EXPECT_TRUE(fake.clipboard.restored.isEmpty());
}

TEST_F(SelectionCapture, NoCopyWhenTheProbeForbidsItOrTheSourceIsTheFileManager)
{
    probe.answers = {probeNoCopy()};
    start();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->selected, QString());

    const QString finder = QStringLiteral("com.apple.finder");
    fake.frontApplication.setFront(sourcePid, finder);
    // Calls the service directly because start() always names the editor as the source. Source and
    // front agree here, so the empty selection does not come from a changed source.
    service.capture(SelectionSourceContext{sourcePid, finder},
                    [this](const SelectionCaptureOutcome &o) { outcome = o; });
    EXPECT_EQ(outcome->status, Status::captured);
    EXPECT_EQ(outcome->selected, QString());
    EXPECT_TRUE(fake.keyPoster.posted().isEmpty());
}

TEST_F(SelectionCapture, SecondCaptureWhileOneIsSuspendedIsBusy)
{
    // Holds the probe's answer back, which keeps the first capture open across the second call.
    probe.holdAnswers = true;
    probe.answers = {probeText(QStringLiteral("first"))};
    start();
    EXPECT_TRUE(service.isCapturing());
    std::optional<SelectionCaptureOutcome> second;
    service.capture(source(), [&](const SelectionCaptureOutcome &o) { second = o; });
    ASSERT_TRUE(second);
    EXPECT_EQ(second->error, SelectionCaptureError::busy);
    // The refused capture must not end or reset the one in progress, which still delivers its own
    // text once released.
    EXPECT_TRUE(service.isCapturing());
    ASSERT_EQ(probe.held.size(), 1u);
    probe.held.front()();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->selected, QStringLiteral("first"));
    EXPECT_FALSE(service.isCapturing());
}

TEST_F(SelectionCapture, OnlyTheFirstCaptureFromAProcessAsksForTheEnhancedInterface)
{
    probe.answers = {probeText("a"), probeText("b")};
    start();
    start();
    ASSERT_EQ(probe.calls.size(), 2u);
    // The service remembers the process number between captures: the first probe of 4242 asks for
    // the enhanced interface and the second does not.
    EXPECT_TRUE(probe.calls[0].enableEnhanced);
    EXPECT_FALSE(probe.calls[1].enableEnhanced);
}

TEST_F(SelectionCapture, CopiedTextIsReturnedOnceItHasSettled)
{
    // The source answers the copy command 3 ms after it was posted.
    copyProduces(3, QStringLiteral("copied sel"));
    start();
    ASSERT_TRUE(runToEnd());
    EXPECT_TRUE(copyWasPosted());
    EXPECT_EQ(outcome->status, Status::captured);
    EXPECT_EQ(outcome->selected, QStringLiteral("copied sel"));
    // The copied text is what the clipboard held before the copy key was posted, not the selection
    // that passed through it.
    EXPECT_EQ(outcome->copied, QStringLiteral("earlier clipboard"));
    // Seen at the 5 ms pass, settled 25 ms later.
    EXPECT_EQ(doneAt, 30);
    // The user's clipboard is back.
    ASSERT_EQ(fake.clipboard.restored.size(), 1);
    EXPECT_EQ(fake.clipboard.text(), QStringLiteral("earlier clipboard"));
    // The input monitor runs only during the copy and must be stopped exactly once when the
    // capture ends.
    EXPECT_EQ(fake.userInput.stopCount, 1);
}

TEST_F(SelectionCapture, EmptyCopyPollsUntilTheLimit)
{
    copyProduces(3, QString());
    start();
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(outcome->status, Status::captured);
    EXPECT_EQ(outcome->selected, QString());
    // An empty copy never counts as settled, since text may still follow. The poll therefore goes
    // on to its limit of 400 ms, with a small margin for the last pass.
    EXPECT_GE(doneAt, 400);
    EXPECT_LT(doneAt, 410);
}

TEST_F(SelectionCapture, NoChangeAtAllEndsAfterTheLimitWithoutRestoring)
{
    start();
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(outcome->selected, QString());
    // The clipboard never changed, so writing the snapshot back would be a needless change.
    EXPECT_TRUE(fake.clipboard.restored.isEmpty());
}

TEST_F(SelectionCapture, FileCopyGivesNothingAndRestores)
{
    clock.at(3, [this] {
        // The content offers a file list along with plain text. The list decides: the path in the
        // plain text must not be taken for selected text.
        fake.clipboard.setContent({{{{QStringLiteral("text/uri-list"), "file:///tmp/a\r\n"},
                                     {QStringLiteral("text/plain"), "/tmp/a"}}}});
    });
    start();
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(outcome->selected, QString());
    EXPECT_EQ(fake.clipboard.text(), QStringLiteral("earlier clipboard"));
}

TEST_F(SelectionCapture, InterferenceDuringThePollFails)
{
    struct Row
    {
        const char *name;
        std::function<void(SelectionCapture &)> interfere; // at 20 ms, after the copy at 3 ms
    } rows[] = {
        {"second clipboard change",
         [](SelectionCapture &t) { t.fake.clipboard.setText(QStringLiteral("other")); }},
        {"user input", [](SelectionCapture &t) { t.fake.userInput.userActs(); }},
    };
    for (const Row &row : rows) {
        // Assigning a new clock resets the time but keeps the object in place, so the service goes
        // on using the same one.
        clock = SteppedClock();
        fake.clipboard.restored.clear();
        copyProduces(3, QStringLiteral("copied"));
        // At 20 ms the copy has been seen, at the 5 ms pass, but has not yet settled, which would
        // be at 30 ms. The interference thus hits an open poll.
        clock.at(20, [this, &row] { row.interfere(*this); });
        start();
        ASSERT_TRUE(runToEnd()) << row.name;
        EXPECT_EQ(outcome->status, Status::failed) << row.name;
        EXPECT_EQ(outcome->error, SelectionCaptureError::inputChanged) << row.name;
        // Nothing is restored after interference, since putting the old content back could
        // overwrite what was placed on the clipboard in the meantime.
        EXPECT_TRUE(fake.clipboard.restored.isEmpty()) << row.name;
        EXPECT_FALSE(service.isCapturing());
    }
}

TEST_F(SelectionCapture, SourceSwitchDuringThePollFails)
{
    // No copy arrives here, so the poll is still open at 20 ms, and the change of application
    // alone ends it.
    clock.at(20, [this] { fake.frontApplication.setFront(99, QStringLiteral("other")); });
    start();
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(outcome->error, SelectionCaptureError::sourceChanged);
}

TEST_F(SelectionCapture, UnreadableClipboardMeansNoCopy)
{
    // Without a snapshot the clipboard could not be put back, so the copy key is not posted and
    // the selection stays empty.
    fake.clipboard.snapshotFails = true;
    start();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->selected, QString());
    EXPECT_TRUE(fake.keyPoster.posted().isEmpty());
}

TEST_F(SelectionCapture, InputMonitorThatCannotStartMeansNoCopy)
{
    // Without the monitor, user input during the copy would go unnoticed, so the copy is skipped
    // just as it is without a snapshot.
    fake.userInput.startResult = PlatformResult::failure(PlatformError::Code::NotAvailable, "x");
    start();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->selected, QString());
    EXPECT_TRUE(fake.keyPoster.posted().isEmpty());
}

TEST_F(SelectionCapture, HeldModifiers)
{
    struct Row
    {
        const char *name;
        quint64 flags;
        qint64 releaseAt; // -1: never
        bool expectModifiersHeld;
        // Together with the 3 ms added below, sets when the source answers. With a release at 295
        // the key has to be out by 303.
        qint64 copyNotBefore;
    } rows[] = {
        {"released after 0.3 s", 0x100000, 295, false, 300},
        {"held beyond 0.8 s", 0x40000 | 0x20000, -1, true, 0},
        {"fn held", 0x800000, -1, true, 0},
        {"caps lock alone does not count", 0x10000, -1, false, 0},
    };
    for (const Row &row : rows) {
        clock = SteppedClock();
        // copyWasPosted looks at the first event only, so events from the previous row would
        // distort the check.
        fake.keyPoster.clear();
        fake.modifiers.hold(row.flags);
        if (row.releaseAt >= 0)
            clock.at(row.releaseAt, [this] { fake.modifiers.hold(0); });
        // Stays at -1 if no copy key had been posted when the source answers, and the later
        // comparison then fails.
        qint64 copiedAt = -1;
        clock.at(row.copyNotBefore + 3, [this, &copiedAt] {
            if (copyWasPosted())
                copiedAt = clock.now;
            fake.clipboard.setText(QStringLiteral("copied"));
        });
        start();
        ASSERT_TRUE(runToEnd()) << row.name;
        if (row.expectModifiersHeld) {
            // Held modifiers would mix with the posted key, so the capture waits for their release
            // and gives up after 800 ms without posting anything. Caps lock alone does not start
            // this wait.
            EXPECT_EQ(outcome->error, SelectionCaptureError::modifiersHeld) << row.name;
            EXPECT_GE(doneAt, 800) << row.name;
            EXPECT_TRUE(fake.keyPoster.posted().isEmpty()) << row.name;
        } else {
            EXPECT_EQ(outcome->status, Status::captured) << row.name;
            EXPECT_EQ(outcome->selected, QStringLiteral("copied")) << row.name;
            EXPECT_GE(copiedAt, row.copyNotBefore) << row.name;
        }
        fake.modifiers.hold(0);
    }
}

TEST_F(SelectionCapture, CancelDuringThePollRestoresAndReportsCancellation)
{
    copyProduces(3, QStringLiteral("copied"));
    auto capture = start();
    // Stops at 10 ms, between the pass that sees the copy at 5 ms and its settling at 30 ms, so
    // the clipboard holds the copied text when the cancel comes.
    clock.runUntil([this] { return clock.now >= 10; });
    ASSERT_FALSE(outcome);
    capture->cancel();
    // The outcome arrives inside cancel, with the clipboard already restored and the service free
    // for a new capture.
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->status, Status::cancelled);
    EXPECT_EQ(fake.clipboard.text(), QStringLiteral("earlier clipboard"));
    EXPECT_FALSE(service.isCapturing());
    EXPECT_EQ(fake.userInput.stopCount, 1);
    // Pending waits of the cancelled capture do nothing.
    while (clock.step()) {
    }
    // The callback overwrites the outcome each time it runs, so a second report from a leftover
    // wait would show here.
    EXPECT_EQ(outcome->status, Status::cancelled);
}

TEST_F(SelectionCapture, CancelWhileWaitingForModifiers)
{
    fake.modifiers.hold(0x100000);
    auto capture = start();
    // At 100 ms the modifiers are still held and the limit of 800 ms is far off, so the cancel
    // falls into the wait before any key.
    clock.runUntil([this] { return clock.now >= 100; });
    capture->cancel();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->status, Status::cancelled);
    EXPECT_TRUE(fake.keyPoster.posted().isEmpty());
}

TEST(SelectionSource, CurrentAndFrontmostRules)
{
    FakeFrontApplicationProvider front;
    EXPECT_FALSE(SelectionSourceContext::current(front));
    // The program itself is never a source: with its own process in front there is nothing to
    // capture from.
    front.setOwnInFront(QCoreApplication::applicationPid());
    EXPECT_FALSE(SelectionSourceContext::current(front));
    front.setFront(10, QStringLiteral("app"));
    EXPECT_EQ(SelectionSourceContext::current(front),
              (SelectionSourceContext{10, QStringLiteral("app")}));
    // An empty identifier is turned into an absent one, so a source without an identifier can
    // later match a front application that also has none.
    front.setFront(10, QString());
    EXPECT_EQ(SelectionSourceContext::current(front), (SelectionSourceContext{10, std::nullopt}));

    // Process number and identifier must both agree. An absent identifier matches only an absent
    // one and is no wildcard, as the last two rows show from either side.
    struct Row
    {
        SelectionSourceContext source;
        qint64 frontPid;
        QString frontId;
        bool expected;
    } rows[] = {
        {{10, QStringLiteral("app")}, 10, QStringLiteral("app"), true},
        {{10, QStringLiteral("app")}, 11, QStringLiteral("app"), false},
        {{10, QStringLiteral("app")}, 10, QStringLiteral("other"), false},
        {{10, std::nullopt}, 10, QString(), true},
        {{10, QStringLiteral("app")}, 10, QString(), false},
        {{10, std::nullopt}, 10, QStringLiteral("app"), false},
    };
    for (const Row &row : rows) {
        front.setFront(row.frontPid, row.frontId);
        EXPECT_EQ(row.source.isFrontmost(front), row.expected);
    }
    front.front.reset();
    EXPECT_FALSE((SelectionSourceContext{10, std::nullopt}).isFrontmost(front));
    // Both sides agree on the process number here, yet the answer is still false because the
    // number is this program's own.
    const qint32 own = static_cast<qint32>(QCoreApplication::applicationPid());
    front.setFront(own, QString());
    EXPECT_FALSE((SelectionSourceContext{own, std::nullopt}).isFrontmost(front));
}

TEST(SelectionProbe, ReadsOnItsOwnThreadAndAnswersOnTheCallersThread)
{
    FakeSelectionReader reader;
    reader.setResult(7, SelectionProbeResult{QStringLiteral("primary"), false});
    reader.setResult(8, SelectionProbeResult{QString(), true});
    // Its thread is the one the answers are delivered to, so the callbacks can fill the vector
    // without a lock, but only while this thread processes events.
    QObject context;
    std::vector<SelectionAccessibilityProbe> answers;
    SelectionAccessibilityProbe::read(reader, 7, true, &context,
                                      [&](const SelectionAccessibilityProbe &p) { answers.push_back(p); });
    SelectionAccessibilityProbe::read(reader, 8, false, &context,
                                      [&](const SelectionAccessibilityProbe &p) { answers.push_back(p); });
    kvtest::processEventsUntil([&] { return answers.size() >= 2; });
    // The answers arrive in the order of the calls: the read for 7 first, then the one for 8.
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].text, QStringLiteral("primary"));
    // An empty text from the reader becomes an absent one, so callers need just one check for
    // having found nothing.
    EXPECT_FALSE(answers[1].text);
    EXPECT_TRUE(answers[1].allowsCopy);
    ASSERT_EQ(reader.reads().size(), 2);
    // The reader is given its own time limit of 450 ms, so that it can stop by itself on its
    // thread.
    EXPECT_EQ(reader.reads()[0].deadlineMs, 450);
}

} // namespace
