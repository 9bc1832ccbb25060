// Slot and folder editing over a small fixture configuration (see EditingFixture.h).
#include "EditingFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace editing;

namespace {

// One row of either table below: a named edit and its check. prepare comes last and defaults to an
// empty function, so rows without setup leave it out and the tests call it only when set.
struct EditCase
{
    std::string name;
    std::function<void(AppConfiguration &)> edit;
    // Checks the edited configuration against the fixture it started from.
    std::function<void(const AppConfiguration &before, const AppConfiguration &after)> expect;
    // Optional change of the fixture before the edit.
    std::function<void(AppConfiguration &)> prepare = {};
};

// GoogleTest builds the test's name from this, so a row's name must be unique in its table and
// hold only letters, digits or underscores.
std::string caseName(const ::testing::TestParamInfo<EditCase> &info)
{
    return info.param.name;
}

class EditDoesNotFit : public ::testing::TestWithParam<EditCase>
{
};

class EditEffect : public ::testing::TestWithParam<EditCase>
{
};

// Has the signature of EditCase::expect, so a row can name it in place of a lambda.
void unchanged(const AppConfiguration &before, const AppConfiguration &after)
{
    EXPECT_EQ(after, before);
}

} // namespace

TEST_P(EditDoesNotFit, LeavesTheConfigurationUnchanged)
{
    AppConfiguration c = fixture();
    if (GetParam().prepare)
        GetParam().prepare(c);
    // Copied after prepare, so the comparison measures the edit alone. Taken earlier, a row that
    // clears the presets would fail on its own setup.
    const AppConfiguration before = c;
    GetParam().edit(c);
    EXPECT_EQ(c, before);
}

// The ring and the fixture's folder both have slots 0 to 7, so 8 and -1 are the nearest indexes
// outside. Some rows pass an id of the wrong kind, such as kCopy to removeFolder, because actions
// and folders must not match across kinds.
INSTANTIATE_TEST_SUITE_P(
    Editing, EditDoesNotFit,
    ::testing::Values(
        EditCase{"assignRingIndex8", [](auto &c) { c.assignAction(kNote, 8); }, unchanged},
        EditCase{"assignRingIndexMinus1", [](auto &c) { c.assignAction(kNote, -1); }, unchanged},
        EditCase{"assignFolderSlot8", [](auto &c) { c.assignActionToFolderSlot(kCopy, kFolder, 8); }, unchanged},
        EditCase{"assignFolderSlotMinus1", [](auto &c) { c.assignActionToFolderSlot(kCopy, kFolder, -1); }, unchanged},
        EditCase{"assignUnknownFolder", [](auto &c) { c.assignActionToFolderSlot(kCopy, kUnknown, 0); }, unchanged},
        EditCase{"assignBlankAppleShortcut", [](auto &c) { c.assignMacShortcut(QStringLiteral("  \n\t"), 5); }, unchanged},
        EditCase{"placeBlankAppleShortcutInFolder",
                 [](auto &c) { c.placeMacShortcutInFolder(QStringLiteral(" "), kFolder, 2); }, unchanged},
        EditCase{"clearRingIndex8", [](auto &c) { c.clearSlot(8); }, unchanged},
        EditCase{"clearRingIndexMinus1", [](auto &c) { c.clearSlot(-1); }, unchanged},
        EditCase{"clearUnknownFolderSlot", [](auto &c) { c.clearFolderSlot(kUnknown, 0); }, unchanged},
        EditCase{"clearFolderSlot8", [](auto &c) { c.clearFolderSlot(kFolder, 8); }, unchanged},
        EditCase{"swapWithItself", [](auto &c) { c.swapSlots(2, 2); }, unchanged},
        EditCase{"swapBeyondRing", [](auto &c) { c.swapSlots(0, 8); }, unchanged},
        EditCase{"swapNegative", [](auto &c) { c.swapSlots(-1, 0); }, unchanged},
        EditCase{"swapFolderSlotWithItself", [](auto &c) { c.swapFolderSlots(kFolder, 1, 1); }, unchanged},
        EditCase{"swapFolderSlotBeyond", [](auto &c) { c.swapFolderSlots(kFolder, 0, 8); }, unchanged},
        EditCase{"swapUnknownFolderSlots", [](auto &c) { c.swapFolderSlots(kUnknown, 0, 1); }, unchanged},
        EditCase{"moveFolderIntoFolder", [](auto &c) { c.swapSlotWithFolderSlot(1, kFolder, 2); }, unchanged},
        EditCase{"moveFromRingIndex8", [](auto &c) { c.swapSlotWithFolderSlot(8, kFolder, 2); }, unchanged},
        EditCase{"moveIntoUnknownFolder", [](auto &c) { c.swapSlotWithFolderSlot(0, kUnknown, 2); }, unchanged},
        EditCase{"moveIntoFolderSlot8", [](auto &c) { c.swapSlotWithFolderSlot(0, kFolder, 8); }, unchanged},
        EditCase{"placeFolderBeyondRing", [](auto &c) { c.placeFolderInSlot(kFolder, 8); }, unchanged},
        EditCase{"placeFolderWhereItStands", [](auto &c) { c.placeFolderInSlot(kFolder, 1); }, unchanged},
        EditCase{"updateUnknownFolder",
                 [](auto &c) {
                     // The id decides here: it names no folder, so the update must neither replace
                     // Tools nor add a second folder.
                     WheelFolder f;
                     f.id = kUnknown;
                     f.label = QStringLiteral("x");
                     c.updateFolder(f);
                 },
                 unchanged},
        EditCase{"removeUnknownFolder", [](auto &c) { c.removeFolder(kUnknown); }, unchanged},
        EditCase{"removeFolderIdThatIsAnAction", [](auto &c) { c.removeFolder(kCopy); }, unchanged},
        EditCase{"removeUnknownAction", [](auto &c) { c.removeAction(kUnknown); }, unchanged},
        EditCase{"removeActionByFolderId", [](auto &c) { c.removeAction(kFolder); }, unchanged},
        EditCase{"pruneNothing", [](auto &c) { c.pruneUnusedMacShortcut(std::nullopt); }, unchanged},
        // Slot edits write into the preset named by the active id only.
        EditCase{"activeIdNamesNoPreset", [](auto &c) { c.assignAction(kNote, 5); }, unchanged,
                 [](auto &c) { c.activeWheelPresetID = kUnknown; }},
        EditCase{"noPresetsAtAll",
                 [](auto &c) {
                     // Five edits run in turn on one configuration, and a lasting change by any of
                     // them fails the row. On the plain fixture each one alone would fit, so the
                     // empty preset list is what stops them.
                     c.assignAction(kNote, 0);
                     c.clearSlot(0);
                     c.swapSlots(0, 1);
                     c.removeFolder(kFolder);
                     c.assignActionToFolderSlot(kNote, kFolder, 0);
                 },
                 unchanged, [](auto &c) { c.wheelPresets.clear(); }}),
    caseName);

TEST_P(EditEffect, ChangesWhatTheOperationNames)
{
    AppConfiguration c = fixture();
    if (GetParam().prepare)
        GetParam().prepare(c);
    // The snapshot includes what prepare did, so expect compares with the state just before the
    // edit, not with the plain fixture().
    const AppConfiguration before = c;
    GetParam().edit(c);
    GetParam().expect(before, c);
}

// Each row starts from a fresh fixture(). Pruning means that emptying a slot also deletes its
// action once no slot holds it; the rows expect this for Apple Shortcuts and monitors, but not for
// shortcuts and text.
INSTANTIATE_TEST_SUITE_P(
    Editing, EditEffect,
    ::testing::Values(
        EditCase{"assignOverFolderRemovesTheFolder", [](auto &c) { c.assignAction(kNote, 1); },
                 [](const auto &before, const auto &after) {
                     // Slot 1 changes from the folder to Note, which also stays in slot 2: copy,
                     // note, note, run, cpu, empty, empty, paste. A folder that loses its sector
                     // this way must leave the folder list too.
                     SlotList expected = ring(before);
                     expected[1] = kNote;
                     EXPECT_EQ(ring(after), expected);
                     EXPECT_TRUE(after.activeWheelPreset().folders.isEmpty());
                     EXPECT_EQ(after.actions, before.actions); // folder's actions stay
                 }},
        EditCase{"assignReplacesWithoutPruning", [](auto &c) { c.assignAction(kCopy, 3); },
                 [](const auto &before, const auto &after) {
                     // Slot 3 held Run, which preset B still places in its slot 0. Comparing the
                     // full list also catches a change of order.
                     EXPECT_EQ(ring(after)[3], kCopy);
                     EXPECT_EQ(after.actions, before.actions);
                 }},
        EditCase{"assignToFolderSlot", [](auto &c) { c.assignActionToFolderSlot(kNote, kFolder, 7); },
                 [](const auto &, const auto &after) { EXPECT_EQ(folderSlots(after, kFolder)[7], kNote); }},
        EditCase{"appleShortcutNameIsTrimmedAndReused",
                 [](auto &c) { c.assignMacShortcut(QStringLiteral(" Run\n"), 5); },
                 [](const auto &before, const auto &after) {
                     // The trimmed text equals the name of the existing Run, so slot 5 gets kRun
                     // and no second action is made. Run then stands in slots 3 and 5.
                     EXPECT_EQ(ring(after)[5], kRun);
                     EXPECT_EQ(after.actions, before.actions);
                 }},
        EditCase{"newAppleShortcutIsAddedAfterItsKind",
                 [](auto &c) { c.assignMacShortcut(QStringLiteral("  Backup  "), 5); },
                 [](const auto &before, const auto &after) {
                     // Five actions become six. ASSERT ends the row here if none was added, since
                     // last() would then be the old Run and the checks below would mislead.
                     ASSERT_EQ(after.actions.size(), before.actions.size() + 1);
                     const ActionItem &made = after.actions.last();
                     EXPECT_EQ(made.type, ActionType::macShortcut);
                     EXPECT_EQ(made.label, QStringLiteral("Backup"));
                     EXPECT_EQ(made.workflowName, QStringLiteral("Backup"));
                     EXPECT_EQ(made.icon, QStringLiteral("wand.and.stars"));
                     EXPECT_FALSE(made.shortcut || made.content || made.bundleIdentifier);
                     EXPECT_EQ(after.actions.at(after.actions.size() - 2).id, kRun);
                     EXPECT_EQ(ring(after)[5], made.id);
                 }},
        EditCase{"appleShortcutIntoFolder",
                 [](auto &c) { c.placeMacShortcutInFolder(QStringLiteral("Run"), kFolder, 3); },
                 [](const auto &before, const auto &after) {
                     EXPECT_EQ(folderSlots(after, kFolder)[3], kRun);
                     EXPECT_EQ(after.actions, before.actions);
                 }},
        // The one exception to "does not fit leaves it unchanged": the action is made first.
        EditCase{"appleShortcutWithBadIndexStillAddsTheAction",
                 [](auto &c) { c.assignMacShortcut(QStringLiteral("Later"), 8); },
                 [](const auto &before, const auto &after) {
                     // "Later" matches no existing action, so one is added although index 8 lies
                     // outside the ring: six actions, with both presets as they were.
                     EXPECT_EQ(after.actions.size(), before.actions.size() + 1);
                     EXPECT_EQ(after.wheelPresets, before.wheelPresets);
                 }},
        EditCase{"sameMonitorTwiceKeepsOneAction",
                 [](auto &c) {
                     // The built-in id is the same for both calls, so each finds the action
                     // already in the list. The monitor then stands in ring slots 4, 5 and 6 and
                     // in folder slot 1, with one action behind them.
                     c.assignMonitor(MonitorMetric::cpuUsage, 5);
                     c.assignMonitor(MonitorMetric::cpuUsage, 6);
                 },
                 [](const auto &before, const auto &after) {
                     EXPECT_EQ(countAction(after, cpuID()), 1);
                     EXPECT_EQ(after.actions, before.actions);
                     EXPECT_EQ(ring(after)[5], cpuID());
                     EXPECT_EQ(ring(after)[6], cpuID());
                 }},
        EditCase{"newMonitorIsAddedAmongMonitors",
                 [](auto &c) { c.assignMonitorToFolderSlot(MonitorMetric::memoryUsage, kFolder, 4); },
                 [](const auto &, const auto &after) {
                     // The type sets the position, not the time of adding: memory goes in at index
                     // 4, right after CPU at 3, and Run moves from 4 to 5.
                     const QUuid memory = MonitorMetric(MonitorMetric::memoryUsage).builtInActionID();
                     ASSERT_EQ(after.actions.size(), 6);
                     EXPECT_EQ(after.actions.at(3).id, cpuID());
                     EXPECT_EQ(after.actions.at(4).id, memory);
                     EXPECT_EQ(after.actions.at(4).label, QStringLiteral("内存"));
                     EXPECT_EQ(folderSlots(after, kFolder)[4], memory);
                 }},
        EditCase{"clearingTheLastSlotOfAnAppleShortcutRemovesIt", [](auto &c) { c.clearSlot(3); },
                 [](const auto &, const auto &after) {
                     // prepare drops preset B, whose slot 0 also holds Run. Slot 3 is then its
                     // last place, so clearing it deletes the action.
                     EXPECT_FALSE(ring(after)[3].has_value());
                     EXPECT_FALSE(hasAction(after, kRun));
                 },
                 [](auto &c) { c.wheelPresets.removeLast(); }},
        // Mended: another preset of the same configuration still places the action.
        EditCase{"clearingKeepsAnActionAnotherPresetUses", [](auto &c) { c.clearSlot(3); },
                 [](const auto &before, const auto &after) {
                     // The edit reaches preset A alone. Deleting Run as well would leave slot 0 of
                     // B with an id that names nothing.
                     EXPECT_FALSE(ring(after)[3].has_value());
                     EXPECT_EQ(after.actions, before.actions);
                     EXPECT_EQ(after.wheelPresets.at(1), before.wheelPresets.at(1));
                 }},
        EditCase{"clearingOneOfTwoSlotsKeepsTheAction", [](auto &c) { c.clearSlot(3); },
                 [](const auto &before, const auto &after) { EXPECT_EQ(after.actions, before.actions); },
                 [](auto &c) {
                     // B goes first so that it cannot be what keeps Run; then slot 6 gets a second
                     // Run, and that one must save the action when slot 3 is cleared.
                     c.wheelPresets.removeLast();
                     c.assignAction(kRun, 6);
                 }},
        EditCase{"clearingAMonitorThatAFolderHoldsKeepsIt", [](auto &c) { c.clearSlot(4); },
                 [](const auto &before, const auto &after) {
                     // The monitor is also in slot 1 of the folder, so the search for remaining
                     // uses must look inside folders, not just at the ring.
                     EXPECT_FALSE(ring(after)[4].has_value());
                     EXPECT_EQ(after.actions, before.actions);
                 }},
        EditCase{"clearingTheLastMonitorSlotRemovesIt",
                 [](auto &c) {
                     // The monitor survives the first call because the folder still holds it; the
                     // second takes its last slot. clearFolderSlot must therefore prune just as
                     // clearSlot does.
                     c.clearSlot(4);
                     c.clearFolderSlot(kFolder, 1);
                 },
                 [](const auto &, const auto &after) { EXPECT_FALSE(hasAction(after, cpuID())); }},
        EditCase{"clearingAShortcutNeverRemovesIt",
                 [](auto &c) {
                     // Copy and Note each lose their one slot, yet both stay in the list and can
                     // be placed again.
                     c.clearSlot(0);
                     c.clearSlot(2);
                 },
                 [](const auto &before, const auto &after) { EXPECT_EQ(after.actions, before.actions); }},
        EditCase{"clearingAFolderSectorRemovesTheFolder", [](auto &c) { c.clearSlot(1); },
                 [](const auto &before, const auto &after) {
                     EXPECT_FALSE(ring(after)[1].has_value());
                     EXPECT_TRUE(after.activeWheelPreset().folders.isEmpty());
                     EXPECT_EQ(after.actions, before.actions); // the monitor inside stays
                 }},
        EditCase{"swapMovesAFolderWithItsSector", [](auto &c) { c.swapSlots(1, 6); },
                 [](const auto &before, const auto &after) {
                     // The swap exchanges ids in the ring and leaves the folder itself alone.
                     // isFolderSlot(6) shows that a sector is a folder because of the id it holds,
                     // not its index.
                     EXPECT_EQ(ring(after)[6], kFolder);
                     EXPECT_FALSE(ring(after)[1].has_value());
                     EXPECT_TRUE(after.isFolderSlot(6));
                     EXPECT_EQ(after.activeWheelPreset().folders, before.activeWheelPreset().folders);
                 }},
        EditCase{"swapFolderSlots", [](auto &c) { c.swapFolderSlots(kFolder, 0, 5); },
                 [](const auto &, const auto &after) {
                     // From paste, cpu and six empties, exchanging 0 with 5 gives empty, cpu,
                     // three empties, paste, two empties; slots8 adds the last two.
                     EXPECT_EQ(folderSlots(after, kFolder), slots8({std::nullopt, cpuID(), std::nullopt,
                                                                     std::nullopt, std::nullopt, kPaste}));
                 }},
        EditCase{"moveFilledRingSlotIntoEmptyFolderSlot", [](auto &c) { c.swapSlotWithFolderSlot(2, kFolder, 6); },
                 [](const auto &, const auto &after) {
                     // The exchange goes both ways: Note enters folder slot 6 and the empty value
                     // there comes back to ring slot 2, so the action is moved, not copied.
                     EXPECT_FALSE(ring(after)[2].has_value());
                     EXPECT_EQ(folderSlots(after, kFolder)[6], kNote);
                 }},
        EditCase{"moveFolderItemOntoEmptyRingSlot", [](auto &c) { c.swapSlotWithFolderSlot(5, kFolder, 0); },
                 [](const auto &, const auto &after) {
                     // The same call with the filled side reversed: Paste leaves the folder for
                     // ring slot 5, and still stands in ring slot 7 as before.
                     EXPECT_EQ(ring(after)[5], kPaste);
                     EXPECT_FALSE(folderSlots(after, kFolder)[0].has_value());
                 }},
        EditCase{"createFolderReplacesAnActionWithoutPruning",
                 [](auto &c) { c.createFolder(QStringLiteral("新"), QStringLiteral("star.fill"), 3); },
                 [](const auto &before, const auto &after) {
                     // A new folder is appended, so last() is the one just made. It starts with
                     // eight empty slots, and ring slot 3 refers to it by id.
                     const auto folders = after.activeWheelPreset().folders;
                     ASSERT_EQ(folders.size(), 2);
                     EXPECT_EQ(folders.last().label, QStringLiteral("新"));
                     EXPECT_EQ(folders.last().icon, QStringLiteral("star.fill"));
                     EXPECT_EQ(folders.last().slotIDs, slots8({}));
                     EXPECT_EQ(ring(after)[3], folders.last().id);
                     EXPECT_EQ(after.actions, before.actions);
                 }},
        EditCase{"createFolderOverAnotherFolderRemovesIt",
                 [](auto &c) { c.createFolder(QStringLiteral("新"), QStringLiteral("star.fill"), 1); },
                 [](const auto &, const auto &after) {
                     // Tools held slot 1 and goes when the new folder takes it, so the count stays
                     // at one. Comparing ids tells a new folder from the old one with a new label.
                     const auto folders = after.activeWheelPreset().folders;
                     ASSERT_EQ(folders.size(), 1);
                     EXPECT_NE(folders.first().id, kFolder);
                     EXPECT_EQ(ring(after)[1], folders.first().id);
                 }},
        EditCase{"createFolderBeyondTheRingKeepsItUnplaced",
                 [](auto &c) { c.createFolder(QStringLiteral("新"), QStringLiteral("star.fill"), 9); },
                 [](const auto &before, const auto &after) {
                     // The folder is added even though index 9 fits no slot, much as an Apple
                     // Shortcut with a bad index still adds its action. It exists in the preset,
                     // but no sector shows it.
                     EXPECT_EQ(after.activeWheelPreset().folders.size(), 2);
                     EXPECT_EQ(ring(after), ring(before));
                 }},
        EditCase{"updateFolderReplacesTheWholeFolder",
                 [](auto &c) {
                     // The id picks the folder and the rest overwrites it, slots included, so a
                     // caller must pass a complete folder. Here Paste and the monitor drop out
                     // because f lists Note alone.
                     WheelFolder f;
                     f.id = kFolder;
                     f.label = QStringLiteral("改名");
                     f.icon = QStringLiteral("gift.fill");
                     f.slotIDs = slots8({kNote});
                     c.updateFolder(f);
                 },
                 [](const auto &, const auto &after) {
                     const WheelFolder f = after.activeWheelPreset().folders.first();
                     EXPECT_EQ(f.label, QStringLiteral("改名"));
                     EXPECT_EQ(f.icon, QStringLiteral("gift.fill"));
                     EXPECT_EQ(f.slotIDs, slots8({kNote}));
                 }},
        EditCase{"removeFolderEmptiesEverySlotThatHeldIt", [](auto &c) { c.removeFolder(kFolder); },
                 [](const auto &before, const auto &after) {
                     // The folder stood in slots 1 and 6. A removal that stopped at the first
                     // match would leave slot 6 with an id that names no folder.
                     EXPECT_EQ(ring(after), slots8({kCopy, std::nullopt, kNote, kRun, cpuID(), std::nullopt,
                                                    std::nullopt, kPaste}));
                     EXPECT_TRUE(after.activeWheelPreset().folders.isEmpty());
                     EXPECT_EQ(after.actions, before.actions);
                 },
                 [](auto &c) {
                     // p is a copy, so writing its slot 6 changes nothing in c until
                     // setActiveLayout hands the slots back, with the sector count kept at eight.
                     auto p = c.activeWheelPreset();
                     p.layout.slotIDs[6] = kFolder;
                     c.setActiveLayout(8, p.layout.slotIDs);
                 }},
        EditCase{"removeActionClearsTheActivePresetOnly", [](auto &c) { c.removeAction(kRun); },
                 [](const auto &before, const auto &after) {
                     EXPECT_FALSE(hasAction(after, kRun));
                     EXPECT_FALSE(ring(after)[3].has_value());
                     // The other preset keeps the id; it names nothing now and shows empty.
                     EXPECT_EQ(after.wheelPresets.at(1), before.wheelPresets.at(1));
                     // A copy with B active is used so that slot 0 is looked up from B's side. The
                     // slot still holds kRun, but no action has that id, so its content counts as
                     // empty.
                     AppConfiguration other = after;
                     other.activeWheelPresetID = kPresetB;
                     EXPECT_TRUE(other.slotContent(ring(other)[0]).isEmpty());
                 }},
        EditCase{"removeActionClearsRingAndFolders", [](auto &c) { c.removeAction(kPaste); },
                 [](const auto &, const auto &after) {
                     // Paste stands in ring slot 7 and folder slot 0, and one call must empty
                     // both. The monitor stays at folder slot 1: slots are emptied in place, and
                     // later ones do not move up.
                     EXPECT_FALSE(hasAction(after, kPaste));
                     EXPECT_FALSE(ring(after)[7].has_value());
                     EXPECT_FALSE(folderSlots(after, kFolder)[0].has_value());
                     EXPECT_EQ(folderSlots(after, kFolder)[1], cpuID());
                 }},
        EditCase{"editsActOnTheActivePreset", [](auto &c) { c.assignAction(kNote, 0); },
                 [](const auto &before, const auto &after) {
                     // prepare makes B active, so its slot 0 changes from Run to Note while A
                     // keeps Copy there. The active id picks the preset, not its position in the
                     // list.
                     EXPECT_EQ(after.wheelPresets.at(0), before.wheelPresets.at(0));
                     EXPECT_EQ(after.wheelPresets.at(1).layout.slotIDs[0], kNote);
                 },
                 [](auto &c) { c.activeWheelPresetID = kPresetB; }}),
    caseName);

TEST(EditingQuestions, FolderSlotsAndReferences)
{
    const AppConfiguration c = fixture();
    // Slot 0 holds an action, 1 the folder and 5 nothing, while -1 and 8 lie outside the ring. An
    // index outside answers false, so a caller need not check the range first.
    const struct
    {
        qint64 index;
        bool folder;
    } rows[] = {{0, false}, {1, true}, {5, false}, {-1, false}, {8, false}};
    for (const auto &row : rows)
        EXPECT_EQ(c.isFolderSlot(row.index), row.folder) << row.index;

    // The reference check covers every preset of the configuration.
    EXPECT_TRUE(c.isActionReferenced(kRun));
    EXPECT_TRUE(c.isActionReferenced(cpuID()));
    EXPECT_FALSE(c.isActionReferenced(kUnknown));
    // Copy stands in preset A alone, so without A its action is still listed but no slot refers to
    // it. The active id moves to B so that it keeps naming a preset.
    AppConfiguration onlyB = c;
    onlyB.wheelPresets.removeFirst();
    onlyB.activeWheelPresetID = kPresetB;
    EXPECT_FALSE(onlyB.isActionReferenced(kCopy));
}

TEST(EditingQuestions, DuplicatedPresetSharesItsActionsUntilTheLastSlotIsCleared)
{
    AppConfiguration c = fixture();
    // Without B, slot 3 of A is the one place of Run. The duplicate made next adds a second slot
    // with the same action id, not a second action.
    c.wheelPresets.removeLast();
    const QUuid copyID = c.addPreset(true);
    c.clearSlot(3); // Run, in the duplicate
    EXPECT_TRUE(hasAction(c, kRun)) << "the original preset still places it";
    // Adding the duplicate made it the active preset, so the first clear acted there. The original
    // must be made active before its own slot 3, now the last use of Run, can be cleared.
    c.activeWheelPresetID = kPresetA;
    c.clearSlot(3);
    EXPECT_FALSE(hasAction(c, kRun));
    EXPECT_NE(copyID, kPresetA);
}

TEST(EditingQuestions, ReplaceByID)
{
    const AppConfiguration c = fixture();
    QList<ActionItem> list = c.actions;
    ActionItem edited = list.at(1);
    edited.label = QStringLiteral("粘贴为纯文本");
    edited.shortcut = QStringLiteral("cmd+shift+v");
    // The entry with the same id is overwritten where it stands: Paste stays at index 1, the
    // length stays at five and Copy at index 0 is untouched.
    ActionItem::replaceByID(list, edited);
    EXPECT_EQ(list.size(), c.actions.size());
    EXPECT_EQ(list.at(1), edited);
    EXPECT_EQ(list.at(0), c.actions.at(0));

    QList<ActionItem> untouched = c.actions;
    ActionItem stranger = edited;
    stranger.id = kUnknown;
    // An id that is not in the list replaces nothing and is not appended either.
    ActionItem::replaceByID(untouched, stranger);
    EXPECT_EQ(untouched, c.actions);
}
