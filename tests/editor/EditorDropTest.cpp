// What each payload does where it lands on the editor's wheel.
#include "EditorTestSupport.h"
#include "model/JsonFields.h"
#include "model/MonitorMetric.h"
#include "settings/DragPayload.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace editortest;

namespace {

// The origin is off zero and the two offsets differ, so code that forgets the frame's position or
// mixes up the axes misses its sector. At 0.6 the side is 254.4.
const QRectF frameAt(double s)
{
    return QRectF(10, 60, 424 * s, 424 * s);
}

// A drop location in the editor's space at a sector's middle (distance in drawn units).
QPointF at(const WheelEditorModel &m, int sector, double drawnDistance)
{
    // ringPoint works inside the wheel's frame and in scaled points, hence the factor and the
    // added corner: 88 drawn units are 52.8 points at a scale of 0.6.
    return m.wheelFrame().topLeft() + ringPoint(m.geometry(), sector, drawnDistance * m.geometry().scale());
}

// With frameAt(1) this is (222, 272).
QPointF hub(const WheelEditorModel &m)
{
    return m.wheelFrame().center();
}

// Reads the draft and not the model, so a check sees what was really written to the configuration.
// An empty slot gives nullopt.
std::optional<QUuid> ring(const EditorFixture &f, int slot)
{
    return f.draft.value.activeWheelPreset().layout.slotIDs[slot];
}

// Names the folder as well as the index, unlike "slot:n", which counts on the main ring.
QString folderSlotText(int index)
{
    return QStringLiteral("folderslot:") + JsonFields::uuidText(folderF()) + u':' + QString::number(index);
}

QString monitorText()
{
    return QStringLiteral("monitor:cpuUsage");
}

// One row of the table: a payload, where it lands and what must hold afterwards. The expectations
// rest on the sample configuration, where main-ring slot 0 holds action A, slot 1 script S, slot 2
// folder F with action B in its first slot, and slots 3 to 6 are empty.
struct DropCase
{
    const char *what;
    QString payload;
    int sector;          // -1: hub, -2: beyond the ring, -3: outside the frame
    // Whether the drag began in this program. Slot and folder slot texts are refused without it,
    // since any program can offer the same text.
    bool own;
    bool running;        // script S runs
    // What handleDrop returns. True does not promise a change: a drop that first asks a question,
    // or puts back what is already there, counts as taken too.
    bool expectTaken;
    std::function<void(EditorFixture &)> check;
};

// The parameter is the scale of the wheel.
class DropTable : public ::testing::TestWithParam<double>
{
};

TEST_P(DropTable, MainRingDrops)
{
    const double s = GetParam();
    const QString idA = JsonFields::uuidText(actionA());
    const QString idB = JsonFields::uuidText(actionB());
    // A monitor payload names a metric, while the slot receives the id of the built-in action for
    // it.
    const QUuid cpu = MonitorMetric(MonitorMetric::cpuUsage).builtInActionID();
    // Refused rows also look at the slots, because a false result alone would not show that the
    // draft was left as it was. The index 4294967298 is 2^32 + 2: cut down to 32 bits it would be
    // 2, the folder's sector, so that row checks that the folder is still there and that no
    // question about it came up.
    const QList<DropCase> cases = {
        {"action onto an empty sector fills it", idA, 3, true, false, true,
         [](EditorFixture &f) { EXPECT_EQ(ring(f, 3), actionA()); EXPECT_FALSE(f.guard->pendingLabel()); }},
        {"action onto an action replaces it", idB, 0, true, false, true,
         [](EditorFixture &f) { EXPECT_EQ(ring(f, 0), actionB()); }},
        {"action onto a running script asks first", idB, 1, true, true, true,
         [](EditorFixture &f) {
             // The slot must still hold the script while the question is open; the confirmation
             // both stops the script and makes the change that was put off.
             EXPECT_EQ(ring(f, 1), scriptS());
             EXPECT_EQ(f.guard->pendingLabel(), std::optional<QString>(QStringLiteral("备份")));
             f.guard->confirmPendingChange();
             EXPECT_EQ(f.stopped, QList<QUuid>{scriptS()});
             EXPECT_EQ(ring(f, 1), actionB());
         }},
        {"action onto a folder asks 删除分组？", idB, 2, true, false, true,
         [](EditorFixture &f) {
             // Folders have a question of their own, apart from the one for running scripts.
             // Confirming it removes the folder itself from the preset as well as its id from the
             // slot.
             EXPECT_EQ(ring(f, 2), folderF());
             EXPECT_EQ(f.guard->pendingFolderLabel(), std::optional<QString>(QStringLiteral("工具")));
             f.guard->confirmFolderChange();
             EXPECT_EQ(ring(f, 2), actionB());
             EXPECT_TRUE(f.draft.value.activeWheelPreset().folders.isEmpty());
         }},
        {"the action a slot already holds changes nothing and asks nothing", idA, 0, true, false, true,
         [](EditorFixture &f) { EXPECT_EQ(ring(f, 0), actionA()); EXPECT_FALSE(f.guard->pendingLabel()); }},
        {"monitor onto an empty sector applies at once", monitorText(), 4, true, false, true,
         [cpu](EditorFixture &f) { EXPECT_EQ(ring(f, 4), cpu); }},
        {"monitor onto a folder asks before the folder goes", monitorText(), 2, true, false, true,
         [cpu](EditorFixture &f) {
             // The other way out of the question: clearing it drops the waiting change and the
             // folder stays.
             EXPECT_EQ(ring(f, 2), folderF());
             EXPECT_TRUE(f.guard->pendingFolderLabel());
             f.guard->clearFolderPending();
             EXPECT_EQ(ring(f, 2), folderF());
         }},
        {"monitor onto a running script asks to stop it", monitorText(), 1, true, true, true,
         [](EditorFixture &f) { EXPECT_EQ(ring(f, 1), scriptS()); EXPECT_TRUE(f.guard->pendingLabel()); }},
        {"slot onto another sector swaps", QStringLiteral("slot:0"), 5, true, false, true,
         [](EditorFixture &f) {
             // Sector 5 was empty, so the swap leaves sector 0 empty. The highlight follows to the
             // sector the item landed in.
             EXPECT_EQ(ring(f, 5), actionA());
             EXPECT_FALSE(ring(f, 0));
             EXPECT_EQ(f.model->targetedSectorIndex(), 5);
         }},
        {"slot onto itself changes nothing", QStringLiteral("slot:0"), 0, true, false, true,
         [](EditorFixture &f) { EXPECT_EQ(ring(f, 0), actionA()); EXPECT_EQ(f.model->targetedSectorIndex(), 0); }},
        {"slot onto the hub empties it", QStringLiteral("slot:0"), -1, true, false, true,
         [](EditorFixture &f) { EXPECT_FALSE(ring(f, 0)); }},
        {"slot beyond the ring empties it", QStringLiteral("slot:0"), -2, true, false, true,
         [](EditorFixture &f) { EXPECT_FALSE(ring(f, 0)); }},
        {"slot outside the wheel frame empties it", QStringLiteral("slot:0"), -3, true, false, true,
         [](EditorFixture &f) { EXPECT_FALSE(ring(f, 0)); }},
        {"running script dragged out asks first", QStringLiteral("slot:1"), -2, true, true, true,
         [](EditorFixture &f) { EXPECT_EQ(ring(f, 1), scriptS()); EXPECT_TRUE(f.guard->pendingLabel()); }},
        {"slot text of another program never moves a sector", QStringLiteral("slot:0"), 5, false, false, false,
         [](EditorFixture &f) { EXPECT_EQ(ring(f, 0), actionA()); EXPECT_FALSE(ring(f, 5)); }},
        {"slot text of another program never empties a sector", QStringLiteral("slot:0"), -2, false, false, false,
         [](EditorFixture &f) { EXPECT_EQ(ring(f, 0), actionA()); }},
        {"folder slot out to an empty sector moves there", folderSlotText(0), 6, true, false, true,
         [](EditorFixture &f) {
             // The item moves and is not copied, so its place in the folder must be empty
             // afterwards.
             EXPECT_EQ(ring(f, 6), actionB());
             EXPECT_FALSE(f.draft.value.activeWheelPreset().folders[0].slotIDs[0]);
         }},
        {"folder slot text of another program is refused", folderSlotText(0), 6, false, false, false,
         [](EditorFixture &f) { EXPECT_FALSE(ring(f, 6)); }},
        {"folder slot onto a folder sector is refused", folderSlotText(0), 2, true, false, false,
         [](EditorFixture &f) { EXPECT_EQ(ring(f, 2), folderF()); }},
        {"an index that is not a number is refused but lights the sector", QStringLiteral("slot:x"), 4, true, false,
         false, [](EditorFixture &f) { EXPECT_EQ(f.model->targetedSectorIndex(), 4); }},
        {"a monitor name in the wrong case is refused", QStringLiteral("monitor:CPUUsage"), 4, true, false, false,
         [](EditorFixture &f) { EXPECT_FALSE(ring(f, 4)); }},
        {"bad Base64 is refused", QStringLiteral("macshortcut:***"), 4, true, false, false,
         [](EditorFixture &f) { EXPECT_FALSE(ring(f, 4)); }},
        {"a library position is refused", QStringLiteral("library:2"), 4, true, false, false,
         [](EditorFixture &f) { EXPECT_FALSE(ring(f, 4)); }},
        {"an action onto the hub is refused", idA, -1, true, false, false,
         [](EditorFixture &f) { EXPECT_FALSE(ring(f, 3)); }},
        {"an index far outside the ring changes nothing", QStringLiteral("slot:4294967298"), -2, true, false, true,
         [](EditorFixture &f) { EXPECT_EQ(ring(f, 2), folderF()); EXPECT_FALSE(f.guard->pendingFolderLabel()); }},
    };
    for (const DropCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << " (s=" << s << ")");
        // A new fixture for each row, so that no change or open question carries over to the next
        // one.
        EditorFixture f(sampleConfiguration());
        f.model->setScale(s);
        // Scale and frame have to be set before the location is worked out, as at() and hub() read
        // both from the model.
        f.model->setWheelFrame(frameAt(s));
        if (c.running)
            f.runningScripts.insert(scriptS());
        // Sector 3's direction is used for a point beyond the ring: 128 * s + 30 is 158 points out
        // at full size and 106.8 at 0.6, so the margin past the scaled part is the same 30 points.
        // The point outside the frame is 5 left of and above its corner, at (5, 55).
        QPointF location;
        if (c.sector >= 0)
            location = at(*f.model, c.sector, 88);
        else if (c.sector == -1)
            location = hub(*f.model);
        else if (c.sector == -2)
            location = f.model->wheelFrame().topLeft() + ringPoint(f.model->geometry(), 3, 128 * s + 30);
        else
            location = f.model->wheelFrame().topLeft() - QPointF(5, 5);
        // An EXPECT, so the row's own check still runs and reports when the result is wrong.
        EXPECT_EQ(f.model->handleDrop({c.payload}, location, c.own), c.expectTaken);
        c.check(f);
    }
}

// The table runs once at full size and once at 0.6, where mixing drawn units with points shows.
// The plain TESTs below are not part of this and set their own frame.
INSTANTIATE_TEST_SUITE_P(Scales, DropTable, ::testing::Values(1.0, 0.6));

// Hover and drop must agree about where the ring ends. The point lies in sector 3's direction, so
// a hit test that left out the scale would swap A into slot 3 instead of emptying slot 0.
TEST(DropTable, AtASmallPreviewASlotDroppedJustOutsideTheDrawnRingEmptiesItAndNeverSwaps)
{
    EditorFixture f(sampleConfiguration());
    f.model->setScale(0.6);
    f.model->setWheelFrame(frameAt(0.6));
    // 130 points out: inside the overlay's unscaled band, outside the drawn ring.
    const QPointF p = f.model->wheelFrame().topLeft() + ringPoint(f.model->geometry(), 3, 130);
    // The hover comes first, as in a real drag, and must not light what the drop would not hit.
    f.model->updateDropTarget(p);
    EXPECT_FALSE(f.model->targetedSectorIndex()) << "empty space must not light a sector";
    EXPECT_TRUE(f.model->handleDrop({QStringLiteral("slot:0")}, p));
    EXPECT_FALSE(ring(f, 0));
    // Tells emptying from swapping: in both cases slot 0 ends up empty, but a swap would have left
    // A here.
    EXPECT_FALSE(ring(f, 3));
}

// One editor goes through all the steps, and later ones build on earlier ones: B starts in folder
// slot 0, goes to slot 6 and from there out of the folder. Keep the order when adding a step.
TEST(DropTable, FolderRingDrops)
{
    AppConfiguration config = sampleConfiguration();
    // Set before the fixture is made, as the fixture starts from this configuration. It puts a
    // script inside the folder for the stop question below.
    config.wheelPresets[0].folders[0].slotIDs[1] = scriptS();
    EditorFixture f(config);
    f.model->setWheelFrame(frameAt(1));
    // The optional is taken without a check, so slot 2 of the sample has to hold a folder.
    const auto folder = *f.model->folderAtSlot(2);
    f.model->openFolderContents(folder, 2);
    auto folderPoint = [&](int index) {
        // At 166 the point falls on the open folder's ring, while 88 is on the main ring. No
        // factor is needed, as this test stays at full size.
        return f.model->wheelFrame().topLeft() + ringPoint(f.model->geometry(), index, 166);
    };
    auto folderSlot = [&](int index) { return f.draft.value.activeWheelPreset().folders[0].slotIDs[index]; };

    // A library action into an empty folder slot: at once.
    EXPECT_TRUE(f.model->handleDrop({JsonFields::uuidText(actionA())}, folderPoint(4)));
    EXPECT_EQ(folderSlot(4), actionA());
    EXPECT_EQ(f.model->targetedFolderSectorIndex(), 4);

    // Over a running script in the folder: the stop question first.
    f.runningScripts.insert(scriptS());
    EXPECT_TRUE(f.model->handleDrop({JsonFields::uuidText(actionA())}, folderPoint(1)));
    // Nothing is written while the question is open; the new action arrives with the confirmation
    // below.
    EXPECT_EQ(folderSlot(1), scriptS());
    EXPECT_TRUE(f.guard->pendingLabel());
    f.guard->confirmPendingChange();
    EXPECT_EQ(f.stopped, QList<QUuid>{scriptS()});
    EXPECT_EQ(folderSlot(1), actionA());

    // Library drops onto the main ring while a folder is open are refused.
    EXPECT_FALSE(f.model->handleDrop({JsonFields::uuidText(actionB())}, at(*f.model, 5, 88)));
    // Slot 5 was empty before, so any write by the refused drop would show here.
    EXPECT_FALSE(ring(f, 5));

    // Folder items swap inside the folder.
    EXPECT_TRUE(f.model->handleDrop({folderSlotText(0)}, folderPoint(6)));
    EXPECT_EQ(folderSlot(6), actionB());
    // Slot 6 was empty, so the swap comes down to a move and slot 0 is left empty.
    EXPECT_FALSE(folderSlot(0));

    // A folder item dropped on the folder's own sector leaves the folder.
    EXPECT_TRUE(f.model->handleDrop({folderSlotText(6)}, at(*f.model, 2, 88)));
    EXPECT_FALSE(folderSlot(6));

    // A folder cannot go into a folder.
    EXPECT_FALSE(f.model->handleDrop({QStringLiteral("slot:2")}, folderPoint(3)));
    // This also shows that the step before, which dropped an item on sector 2, did not replace the
    // folder there.
    EXPECT_EQ(ring(f, 2), folderF());

    // A main-ring action into the folder ring changes places with the folder slot.
    EXPECT_TRUE(f.model->handleDrop({QStringLiteral("slot:0")}, folderPoint(7)));
    EXPECT_EQ(folderSlot(7), actionA());
}

// Covers a drag that ends with no drop reported. It takes an item off the wheel by the same rules
// as a drop outside: plain items go at once, running scripts and folders ask first.
TEST(DropTable, DragEndedWithoutDropEmptiesThroughTheGuard)
{
    EditorFixture f(sampleConfiguration());
    f.runningScripts.insert(scriptS());
    f.model->handleDragEndedWithoutDrop(QStringLiteral("slot:1"));
    EXPECT_EQ(ring(f, 1), scriptS());
    EXPECT_EQ(f.guard->pendingLabel(), std::optional<QString>(QStringLiteral("备份")));
    // Answers no, and closes the question before the next drags begin.
    f.guard->clearPending();
    EXPECT_EQ(ring(f, 1), scriptS());

    f.model->handleDragEndedWithoutDrop(QStringLiteral("slot:0"));
    EXPECT_FALSE(ring(f, 0));
    f.model->handleDragEndedWithoutDrop(folderSlotText(0));
    EXPECT_FALSE(f.draft.value.activeWheelPreset().folders[0].slotIDs[0]);
    f.model->handleDragEndedWithoutDrop(QStringLiteral("slot:2"));
    EXPECT_TRUE(f.guard->pendingFolderLabel());
    f.guard->confirmFolderChange();
    EXPECT_FALSE(ring(f, 2));
    // Counting writes is stricter than comparing values: text that is no slot must not even write
    // the same configuration again.
    const int writes = f.draft.writes;
    f.model->handleDragEndedWithoutDrop(QStringLiteral("hello"));
    EXPECT_EQ(f.draft.writes, writes);
}

TEST(DropTable, DragResting045sOnAFolderOpensIt)
{
    // Moving off a folder cancels its wait: this editor's drag leaves the folder first, and
    // the one below rests on it from then on. Once the resting drag has opened its folder,
    // the rest has lasted long enough for both, yet only that folder opened.
    EditorFixture g(sampleConfiguration());
    g.model->setWheelFrame(frameAt(1));
    // Sector 4 is empty, so going there ends the wait without starting another.
    g.model->updateDropTarget(at(*g.model, 2, 88));
    g.model->updateDropTarget(at(*g.model, 4, 88));

    EditorFixture f(sampleConfiguration());
    f.model->setWheelFrame(frameAt(1));
    f.model->updateDropTarget(at(*f.model, 2, 88));
    // The slot being waited on is known at once, although its folder opens later.
    EXPECT_EQ(f.model->folderExpandHoverSlot(), 2);
    EXPECT_FALSE(f.model->folderContentsFolderID()); // not at once
    // Two units further out is still sector 2.
    f.model->updateDropTarget(at(*f.model, 2, 90)); // still on it: the wait goes on
    // Runs the event loop, which the wait needs to get on, and returns as soon as the folder
    // opens; the 20 seconds are a limit for slow machines and not the expected time.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.model->folderContentsFolderID().has_value(); }, 20000));
    EXPECT_EQ(f.model->folderContentsFolderID(), folderF());
    EXPECT_TRUE(f.model->isFolderContentsEditing());

    // The first editor's drag reached the folder earlier, so a wait that had not been cancelled
    // would have been due before this one.
    EXPECT_FALSE(g.model->folderContentsFolderID());
    EXPECT_FALSE(g.model->isFolderContentsEditing());
}

} // namespace
