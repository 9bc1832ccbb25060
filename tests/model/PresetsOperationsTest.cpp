// Preset operations: stepping, adding, renaming, deleting and copying presets.
#include "EditingFixture.h"

#include <gtest/gtest.h>

using namespace editing;

namespace {

// Gives the presets the ids fixedID(30), fixedID(31) and so on in the order of the names, with
// empty layouts and no folders or actions. As the ids depend on position alone, two calls with
// lists of equal length yield the same ids. The active index is looked up with at(), so it must be
// a valid position, which also rules out an empty list of names.
AppConfiguration withPresets(std::initializer_list<QString> names, int active = 0)
{
    AppConfiguration c;
    int n = 30;
    for (const QString &name : names) {
        WheelPreset p;
        p.id = fixedID(n++);
        p.name = name;
        p.layout = WheelLayout::empty();
        c.wheelPresets.append(p);
    }
    c.activeWheelPresetID = c.wheelPresets.at(active).id;
    return c;
}

// A resolver that stands in for the store's global sticky notes.
struct NoteResolver
{
    // Grows as notes are resolved, so a later call can match a note that an earlier call stored.
    QList<ActionItem> global;
    int calls = 0;
    // Returns the id under which the global list holds the note: a stored id if one matches,
    // otherwise the note's own id after appending it.
    QUuid operator()(const ActionItem &note)
    {
        // Counted before the lookups, so calls that merely find an existing note show up too.
        ++calls;
        // The whole list is searched by id before content is looked at. One combined loop could
        // return an earlier note with equal content although a later one has the very id.
        for (const ActionItem &g : global) {
            if (g.id == note.id)
                return g.id;
        }
        for (const ActionItem &g : global) {
            // The first test keeps two notes without content from counting as equal, since two
            // empty optionals compare equal.
            if (note.content && g.content == note.content)
                return g.id;
        }
        global.append(note);
        return note.id;
    }
};

} // namespace

// The offset is added to the active position and wrapped in both directions. With 2 presets, 0 + 5
// wraps to 1; with 3 presets, 0 - 7 wraps to 2, so a negative remainder has to be brought back
// into range. A single preset gives no result for either direction.
TEST(PresetStepping, WrapsAroundAndNeedsTwoPresets)
{
    const struct
    {
        int presets;
        int active;
        qint64 offset;
        std::optional<int> expected;
    } rows[] = {
        {1, 0, 1, std::nullopt}, {1, 0, -1, std::nullopt}, {3, 0, -1, 2}, {3, 2, 1, 0},
        {3, 1, 1, 2},            {3, 1, -1, 0},            {2, 0, 5, 1},  {3, 0, -7, 2},
    };
    for (const auto &row : rows) {
        AppConfiguration c = withPresets({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        // Cuts the three presets down to the row's count, then the active id is set from the
        // presets that remain, so that it names one of them.
        c.wheelPresets.resize(row.presets);
        c.activeWheelPresetID = c.wheelPresets.at(row.active).id;
        const auto id = c.presetIDAtOffset(row.offset);
        // Must be an ASSERT: the check below dereferences row.expected as soon as id is set, which
        // is valid only if both agree on having a value.
        ASSERT_EQ(id.has_value(), row.expected.has_value()) << row.presets << "/" << row.offset;
        if (id) {
            EXPECT_EQ(*id, c.wheelPresets.at(*row.expected).id);
        }
    }
    AppConfiguration unknownActive = withPresets({QStringLiteral("a"), QStringLiteral("b")});
    unknownActive.activeWheelPresetID = kUnknown; // counts as the first
    // The unknown id is treated as position 0, so an offset of 1 lands on position 1.
    EXPECT_EQ(unknownActive.presetIDAtOffset(1), unknownActive.wheelPresets.at(1).id);
}

// The next name starts at the number of presets plus one and counts up while the name is taken.
// Two presets suggest 3, whatever they are called; if "预设 3" is one of them, the result is 4.
TEST(PresetNaming, NextNameSkipsNamesInUse)
{
    EXPECT_EQ(withPresets({QStringLiteral("默认")}).nextPresetName(), QStringLiteral("预设 2"));
    EXPECT_EQ(withPresets({QStringLiteral("默认"), QStringLiteral("x")}).nextPresetName(), QStringLiteral("预设 3"));
    EXPECT_EQ(withPresets({QStringLiteral("默认"), QStringLiteral("预设 3")}).nextPresetName(), QStringLiteral("预设 4"));

    const struct
    {
        // The base is trimmed before it is compared, so "  默认 \n" collides with "默认" and becomes
        // "默认 2". A free name gets no number, and numbering begins at 2. A blank or null base
        // falls back to "预设", which is itself numbered when taken.
        QString base;
        std::initializer_list<QString> existing;
        QString expected;
    } rows[] = {
        {QStringLiteral("默认"), {QStringLiteral("x")}, QStringLiteral("默认")},
        {QStringLiteral("  默认 \n"), {QStringLiteral("默认")}, QStringLiteral("默认 2")},
        {QStringLiteral("默认"), {QStringLiteral("默认"), QStringLiteral("默认 2")}, QStringLiteral("默认 3")},
        {QStringLiteral(" "), {QStringLiteral("x")}, QStringLiteral("预设")},
        {QString(), {QStringLiteral("预设")}, QStringLiteral("预设 2")},
        // A "%1" in the name is part of the name, not a place for the number.
        {QStringLiteral("测试%1应用"), {QStringLiteral("测试%1应用")}, QStringLiteral("测试%1应用 2")},
        {QStringLiteral("100%"), {QStringLiteral("100%"), QStringLiteral("100% 2")}, QStringLiteral("100% 3")},
    };
    for (const auto &row : rows)
        EXPECT_EQ(AppConfiguration::uniquePresetName(row.base, withPresets(row.existing)), row.expected)
            << row.base.toStdString();
}

// Covers both modes of addPreset: false appends a preset with an empty layout, true copies the
// active preset. In both cases the new preset becomes the active one.
TEST(PresetEditing, AddEmptyOrDuplicate)
{
    AppConfiguration c = fixture();
    const QUuid empty = c.addPreset(false);
    EXPECT_EQ(c.activeWheelPresetID, empty);
    // The fixture starts with two presets, so the default name takes the number 3.
    EXPECT_EQ(c.wheelPresets.last().name, QStringLiteral("预设 3"));
    EXPECT_EQ(c.wheelPresets.last().layout, WheelLayout::empty());
    EXPECT_TRUE(c.wheelPresets.last().folders.isEmpty());

    // The empty preset just added is active now. Without this reset the duplicate would copy that
    // one instead of the fixture's first preset.
    c.activeWheelPresetID = kPresetA;
    const QUuid dup = c.addPreset(true, QStringLiteral(" 副本 "));
    const WheelPreset copy = c.activeWheelPreset();
    EXPECT_EQ(copy.id, dup);
    EXPECT_EQ(copy.name, QStringLiteral(" 副本 ")); // a given name is taken as passed
    EXPECT_EQ(copy.layout, fixture().wheelPresets.at(0).layout);
    EXPECT_EQ(copy.folders, fixture().wheelPresets.at(0).folders); // same folder ids
    // Two presets from the fixture, the empty one and the duplicate.
    EXPECT_EQ(c.wheelPresets.size(), 4);

    // Emptying a slot of the duplicate leaves the original as it was.
    c.clearSlot(0);
    // Slot edits go to the active preset, which is the duplicate here. The comparison with a fresh
    // fixture would fail if the two presets shared slots or if an edit went to the wrong one.
    c.assignAction(kNote, 5);
    EXPECT_EQ(c.wheelPresets.at(0), fixture().wheelPresets.at(0));
}

// A name that is blank after trimming leaves the old name in place, and so does an id that names
// no preset. The expected value is the name of the first preset in all three rows, even where
// another id is passed.
TEST(PresetEditing, RenameTrimsAndIgnoresBlankNames)
{
    const struct
    {
        QUuid id;
        QString name;
        QString expectedA;
    } rows[] = {
        {kPresetA, QStringLiteral("  工作  \n"), QStringLiteral("工作")},
        {kPresetA, QStringLiteral(" \n\t "), QStringLiteral("默认")},
        {kUnknown, QStringLiteral("工作"), QStringLiteral("默认")},
    };
    for (const auto &row : rows) {
        AppConfiguration c = fixture();
        c.renamePreset(row.id, row.name);
        EXPECT_EQ(c.wheelPresets.at(0).name, row.expectedA) << row.name.toStdString();
        // The second preset keeps its name in all rows, so a rename with an unknown id must not
        // fall through to some other preset.
        EXPECT_EQ(c.wheelPresets.at(1).name, QStringLiteral("预设 2"));
    }
}

// Deleting the active preset hands the active id to a remaining one, here from kPresetA to
// kPresetB. Deleting an inactive preset leaves the active id alone. An unknown id and the only
// preset are refused with false, and nothing changes.
TEST(PresetEditing, DeleteNeverRemovesTheLastPreset)
{
    const struct
    {
        const char *what;
        // Changes the fixture before the deletion. Only the last row uses it, dropping the second
        // preset so that kPresetA is the only one left.
        std::function<void(AppConfiguration &)> prepare;
        QUuid remove;
        bool deleted;
        QUuid activeAfter;
    } rows[] = {
        {"active", [](AppConfiguration &) {}, kPresetA, true, kPresetB},
        {"inactive", [](AppConfiguration &) {}, kPresetB, true, kPresetA},
        {"unknown", [](AppConfiguration &) {}, kUnknown, false, kPresetA},
        {"only", [](AppConfiguration &c) { c.wheelPresets.removeLast(); }, kPresetA, false, kPresetA},
    };
    for (const auto &row : rows) {
        AppConfiguration c = fixture();
        row.prepare(c);
        // Taken after prepare has run, since the "only" row starts with one preset rather than
        // two.
        const int before = c.wheelPresets.size();
        EXPECT_EQ(c.deletePreset(row.remove), row.deleted) << row.what;
        EXPECT_EQ(c.wheelPresets.size(), before - (row.deleted ? 1 : 0)) << row.what;
        EXPECT_EQ(c.activeWheelPresetID, row.activeAfter) << row.what;
    }
}

// Copies the fixture's first preset into a configuration that already has one matching shortcut,
// then copies it again to see which actions are reused.
TEST(PresetCopy, MapsFoldersAndActionsIntoTheTarget)
{
    const AppConfiguration source = fixture();
    AppConfiguration target = withPresets({QStringLiteral("默认")});
    // Has a different id and other letter case than the source's copy shortcut, so it can be
    // matched by its keys alone.
    target.actions = {shortcutAction(fixedID(50), QStringLiteral("Copy"), QStringLiteral("CMD+C"))};
    const QUuid targetActive = target.activeWheelPresetID;
    NoteResolver notes;

    // With std::nullopt the copy takes the source preset's own name, made unique in the target:
    // "默认" is taken, so it becomes "默认 2". std::ref matters because a resolver passed by value
    // could be copied, and the calls counted in that copy would not reach notes.
    const auto result = AppConfiguration::copyPreset(source.wheelPresets.at(0), std::nullopt, source, target,
                                                     std::ref(notes));
    EXPECT_EQ(result.name, QStringLiteral("默认 2"));
    // copy (reused: same keys up to case), paste, note, run, cpu added once each.
    EXPECT_EQ(result.reused, 1);
    EXPECT_EQ(result.added, 4);
    // Unlike addPreset, copying leaves the target's active preset as it was.
    EXPECT_EQ(target.activeWheelPresetID, targetActive);
    ASSERT_EQ(target.wheelPresets.size(), 2);
    const WheelPreset copy = target.wheelPresets.last();
    ASSERT_EQ(copy.folders.size(), 1);
    // The folder gets a new id, so the ring slot that named kFolder has to be rewritten to it. The
    // slot check below reads the new id from the copy.
    EXPECT_NE(copy.folders.first().id, kFolder);
    EXPECT_EQ(copy.folders.first().label, QStringLiteral("Tools"));
    // Slot 0 now names the target's own shortcut, fixedID(50), while the added actions keep their
    // source ids because those were free in the target.
    EXPECT_EQ(copy.layout.slotIDs, slots8({fixedID(50), copy.folders.first().id, kNote, kRun, cpuID(),
                                           std::nullopt, std::nullopt, kPaste}));
    EXPECT_EQ(copy.folders.first().slotIDs, slots8({kPaste, cpuID()}));
    // Actions met first in the folder come first within their kind; the list is in type order.
    QList<QUuid> order;
    for (const ActionItem &a : target.actions)
        order << a.id;
    // The ring has kRun in slot 3 and cpuID() in slot 4, yet cpuID() comes first here, so ring
    // order alone does not decide the position in the list.
    EXPECT_EQ(order, (QList<QUuid>{fixedID(50), kPaste, kNote, cpuID(), kRun}));
    // None of this preset's actions goes through the resolver, kNote included.
    EXPECT_EQ(notes.calls, 0);

    // A second copy finds every action by id and adds nothing.
    const auto again = AppConfiguration::copyPreset(source.wheelPresets.at(0), std::nullopt, source, target,
                                                    std::ref(notes));
    EXPECT_EQ(again.name, QStringLiteral("默认 3"));
    EXPECT_EQ(again.added, 0);
    // The one action reused and the four added by the first copy: 1 + 4 = 5.
    EXPECT_EQ(again.reused, 5);
}

// Puts a repeated action, a sticky note, an id clash and slots that name nothing into one preset,
// so the counts also show that these cases do not disturb each other.
TEST(PresetCopy, EdgeCases)
{
    const QUuid text = fixedID(60), sticky = fixedID(61), dangling = fixedID(62), clash = fixedID(63);
    AppConfiguration source = withPresets({QStringLiteral("P")});
    source.actions = {textAction(text, QStringLiteral("t"), QStringLiteral("hello")),
                      textAction(clash, QStringLiteral("c"), QStringLiteral("clash"))};
    ActionItem note;
    note.id = sticky;
    note.type = ActionType::stickyNote;
    note.label = QStringLiteral("便签");
    note.content = QStringLiteral("内容");
    source.actions.append(note);
    WheelFolder folder;
    folder.id = kFolder;
    folder.label = QStringLiteral("F");
    folder.slotIDs = slots8({text});
    source.wheelPresets[0].folders = {folder};
    // Slots 0 to 5 in order. Neither dangling nor kUnknown belongs to an action or folder of the
    // source.
    source.wheelPresets[0].layout.slotIDs = slots8({text, kFolder, dangling, sticky, clash, kUnknown});

    AppConfiguration target = withPresets({QStringLiteral("Q")});
    // Uses the id of the source's clash text for a shortcut, so equal ids must not be enough for a
    // match.
    target.actions = {shortcutAction(clash, QStringLiteral("other kind"), QStringLiteral("cmd+k"))};
    NoteResolver notes;
    const auto result = AppConfiguration::copyPreset(source.wheelPresets.at(0), QStringLiteral("  "), source,
                                                     target, std::ref(notes));
    // A blank name passed to copyPreset is replaced by the default, whereas addPreset keeps a
    // given name untrimmed.
    EXPECT_EQ(result.name, QStringLiteral("预设"));
    EXPECT_EQ(result.added, 2);  // the text once (ring and folder), the clashing one
    EXPECT_EQ(result.reused, 1); // the sticky note
    const WheelPreset copy = target.wheelPresets.last();
    const auto &r = copy.layout.slotIDs;
    EXPECT_EQ(r[0], text);
    // Ring and folder must both point at the single copied action.
    EXPECT_EQ(copy.folders.first().slotIDs[0], text);
    EXPECT_FALSE(r[2].has_value()) << "a slot naming nothing becomes empty";
    EXPECT_EQ(r[3], sticky);
    // Has to stop the test on failure, because the next line dereferences the slot.
    ASSERT_TRUE(r[4].has_value());
    EXPECT_NE(*r[4], clash) << "the id is taken by another kind: the copy gets a fresh one";
    EXPECT_EQ(target.actionForSlot(r[4])->content, QStringLiteral("clash"));
    // The target's own shortcut must keep its id and kind; the copied text may not overwrite it.
    EXPECT_EQ(target.actionForSlot(clash)->type, ActionType::shortcut);
    EXPECT_FALSE(r[5].has_value());
    // The note went to the global list, and the target carries it, so that saving the
    // target keeps it in the global list.
    EXPECT_EQ(notes.calls, 1);
    // The resolver started with an empty list, so it stored the note and returned the note's own
    // id. That is why slot 3 still holds sticky.
    EXPECT_EQ(notes.global.size(), 1);
    EXPECT_EQ(target.actionForSlot(sticky)->type, ActionType::stickyNote);
}

// A ring slot whose folder is absent from the preset ends up empty. A monitor is matched by its id
// although its label was changed.
TEST(PresetCopy, MissingFolderBecomesAnEmptySectorAndMonitorsKeepTheirFixedId)
{
    AppConfiguration source = withPresets({QStringLiteral("P")});
    ActionItem renamedCpu = MonitorMetric(MonitorMetric::cpuUsage).builtInAction();
    renamedCpu.label = QStringLiteral("处理器");
    source.actions = {renamedCpu};
    source.wheelPresets[0].layout.slotIDs = slots8({cpuID(), kFolder});
    WheelPreset preset = source.wheelPresets.at(0);
    preset.folders = {}; // the ring names a folder the preset does not have
    AppConfiguration target = withPresets({QStringLiteral("Q")});
    target.actions = {MonitorMetric(MonitorMetric::cpuUsage).builtInAction()};
    // The resolver merely returns the id it is given, as the source holds no sticky note.
    const auto result = AppConfiguration::copyPreset(preset, std::nullopt, source, target,
                                                     [](const ActionItem &a) { return a.id; });
    EXPECT_EQ(result.added, 0);
    EXPECT_EQ(result.reused, 1);
    EXPECT_EQ(target.wheelPresets.last().layout.slotIDs, slots8({cpuID()}));
    // The renamed monitor is not added as a second entry.
    EXPECT_EQ(target.actions.size(), 1);
}

// Checks the matching used for reuse directly: first id together with kind, then the fields that
// identify an action of that kind.
TEST(PresetCopy, EquivalentActions)
{
    // An app is identified by its bundle and a file or folder by its path, which is kept in
    // content. The open target takes part in the match: the same path opened as a folder is not
    // the file.
    auto openApp = [](const QUuid &id, std::optional<QString> bundle, std::optional<QString> path,
                      std::optional<QuickOpenTarget> target) {
        ActionItem a;
        a.id = id;
        a.type = ActionType::openApp;
        a.label = QStringLiteral("open");
        a.bundleIdentifier = bundle;
        a.content = path;
        a.openTarget = target;
        return a;
    };
    ActionItem script;
    script.id = fixedID(70);
    script.type = ActionType::shellScript;
    script.label = QStringLiteral("s");
    script.content = QStringLiteral("echo hi");
    ActionItem memory = MonitorMetric(MonitorMetric::memoryUsage).builtInAction();
    // A monitor with an id of its own, so that oddCopy, with a different id, can be matched by its
    // content "gpu" alone.
    ActionItem oddMonitor;
    oddMonitor.id = fixedID(71);
    oddMonitor.type = ActionType::monitor;
    oddMonitor.label = QStringLiteral("gpu");
    oddMonitor.content = QStringLiteral("gpu");

    const QList<ActionItem> target = {
        shortcutAction(fixedID(80), QStringLiteral("a"), QStringLiteral("Cmd+Shift+Z")),
        textAction(fixedID(81), QStringLiteral("t"), QStringLiteral("Hello")),
        openApp(fixedID(82), QStringLiteral("org.gnome.Terminal"), std::nullopt, QuickOpenTarget::app),
        openApp(fixedID(83), std::nullopt, QStringLiteral("/tmp/notes.txt"), QuickOpenTarget::file),
        macShortcutAction(fixedID(84), QStringLiteral("Run")),
        script,
        memory,
        oddMonitor,
    };
    // Label and content differ from the target's fixedID(81), yet id and kind are enough.
    ActionItem sameIdOtherFields = textAction(fixedID(81), QStringLiteral("x"), QStringLiteral("else"));
    // Its id belongs to a text in the target and no shortcut there has its keys, so neither step
    // finds a match.
    ActionItem sameIdOtherKind = shortcutAction(fixedID(81), QStringLiteral("x"), QStringLiteral("cmd+v"));
    ActionItem scriptCopy = script;
    scriptCopy.id = fixedID(90);
    ActionItem memoryCopy = memory;
    memoryCopy.id = fixedID(91);
    memoryCopy.label = QStringLiteral("RAM");
    ActionItem oddCopy = oddMonitor;
    oddCopy.id = fixedID(92);
    // Keys made of blanks identify nothing, so they yield no match.
    ActionItem blankShortcut = shortcutAction(fixedID(93), QStringLiteral("b"), QStringLiteral("   "));

    const struct
    {
        const char *what;
        ActionItem source;
        // The id of the matching action in the target list, not that of the source. Shortcuts
        // ignore case and outer blanks, bundles, paths and Apple shortcut names ignore outer
        // blanks, and texts must agree in case.
        std::optional<QUuid> expected;
    } rows[] = {
        {"same id and kind", sameIdOtherFields, fixedID(81)},
        {"same id, other kind", sameIdOtherKind, std::nullopt},
        {"shortcut ignoring case and blanks",
         shortcutAction(fixedID(94), QStringLiteral("z"), QStringLiteral("  cmd+shift+z ")), fixedID(80)},
        {"blank shortcut", blankShortcut, std::nullopt},
        {"text exact", textAction(fixedID(95), QStringLiteral("t"), QStringLiteral("Hello")), fixedID(81)},
        {"text differs in case", textAction(fixedID(95), QStringLiteral("t"), QStringLiteral("hello")), std::nullopt},
        {"app by bundle", openApp(fixedID(96), QStringLiteral(" org.gnome.Terminal "), std::nullopt, std::nullopt),
         fixedID(82)},
        {"file by path", openApp(fixedID(97), std::nullopt, QStringLiteral("/tmp/notes.txt "), QuickOpenTarget::file),
         fixedID(83)},
        {"same path as a folder", openApp(fixedID(97), std::nullopt, QStringLiteral("/tmp/notes.txt"),
                                          QuickOpenTarget::folder),
         std::nullopt},
        {"apple shortcut by name", macShortcutAction(fixedID(98), QStringLiteral(" Run ")), fixedID(84)},
        {"script by content", scriptCopy, fixedID(70)},
        {"monitor by fixed id", memoryCopy, memory.id},
        {"monitor by content", oddCopy, fixedID(71)},
    };
    for (const auto &row : rows)
        EXPECT_EQ(AppConfiguration::equivalentActionID(row.source, target), row.expected) << row.what;
}
