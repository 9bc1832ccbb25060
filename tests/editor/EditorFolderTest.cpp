// Folders: the context menu, the double click, the folder sheet's save and its questions.
#include "EditorTestSupport.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace editortest;

namespace {

// Exercises folder editing through the editor model and reads the outcome from the fixture's draft
// configuration. A test calls a model operation and then looks at the draft; where the change
// would delete a folder or displace a running script, the guard first holds it as a question, and
// the slot stays as it was until the test confirms. The closing EditorState tests cover state that
// follows the draft without a direct call: the open folder ring, and the monitor hold counted
// between appear and disappear.
QStringList titles(const QList<WheelDragContextMenuItem> &items)
{
    QStringList t;
    // A destructive entry gets "!" after its title, so one list comparison checks wording, order
    // and the destructive flag together.
    for (const auto &i : items)
        t << i.title + (i.isDestructive ? QStringLiteral("!") : QString());
    return t;
}

// Reads the draft and not the model, so it still works after the model has been destroyed. An
// empty optional means an empty slot.
std::optional<QUuid> ring(const EditorFixture &f, int slot)
{
    return f.draft.value.activeWheelPreset().layout.slotIDs[slot];
}

TEST(FolderOperations, ContextMenuOfEachKindOfSector)
{
    EditorFixture f(sampleConfiguration());
    // The three slots stand for the three kinds of sector: 5 is empty, 0 holds an action and 2
    // holds folder F.
    EXPECT_EQ(titles(f.model->contextMenuItems(5)), QStringList{QStringLiteral("创建分组")});
    EXPECT_EQ(titles(f.model->contextMenuItems(0)), (QStringList{QStringLiteral("创建分组"), QStringLiteral("移除!")}));
    EXPECT_EQ(titles(f.model->contextMenuItems(2)),
              (QStringList{QStringLiteral("编辑分组"), QStringLiteral("编辑分组内容"), QStringLiteral("移除!")}));
    // Every menu gets fresh item ids.
    EXPECT_NE(f.model->contextMenuItems(5)[0].id, f.model->contextMenuItems(5)[0].id);

    // "编辑分组内容" opens the ring; "移除" on a folder asks 删除分组？ and closes the ring.
    f.model->contextMenuItems(2)[1].action();
    EXPECT_EQ(f.model->folderContentsFolderID(), folderF());
    EXPECT_EQ(f.model->highlightedSectorIndex(), 2);
    f.model->contextMenuItems(2)[2].action();
    EXPECT_EQ(f.guard->pendingFolderLabel(), std::optional<QString>(QStringLiteral("工具")));
    // Asking changes nothing yet: the folder stays in its slot until the guard is confirmed.
    EXPECT_EQ(ring(f, 2), folderF());
    f.guard->confirmFolderChange();
    EXPECT_FALSE(ring(f, 2));
    EXPECT_FALSE(f.model->folderContentsFolderID());
    EXPECT_FALSE(f.model->isFolderContentsEditing());
}

TEST(FolderOperations, DoubleClickTogglesTheFolderRing)
{
    AppConfiguration config = sampleConfiguration();
    WheelFolder second;
    second.id = QUuid::createUuid();
    second.label = QStringLiteral("第二");
    second.icon = QStringLiteral("star.fill");
    second.slotIDs = SlotList(8);
    config.wheelPresets[0].folders.append(second);
    // A folder needs both entries: its record in the preset's folder list and its id in a slot.
    config.wheelPresets[0].layout.slotIDs[6] = second.id;
    EditorFixture f(config);

    // An action sector and an empty one: a double click there opens no ring.
    f.model->handleDoubleClick(0);
    f.model->handleDoubleClick(5);
    EXPECT_FALSE(f.model->isFolderOpen());
    f.model->handleDoubleClick(2);
    EXPECT_EQ(f.model->folderContentsFolderID(), folderF());
    EXPECT_TRUE(f.model->folderExpansion());
    // 136 is the folder ring's inner edge at full size, 8 beyond the main ring's outer edge at
    // 128.
    EXPECT_DOUBLE_EQ(f.model->folderExpansion()->innerRadius, 136);
    f.model->handleDoubleClick(6); // another folder replaces the open one
    EXPECT_EQ(f.model->folderContentsFolderID(), second.id);
    f.model->handleDoubleClick(6);
    EXPECT_FALSE(f.model->isFolderOpen());

    // The owner turning the mode off closes the ring.
    f.model->handleDoubleClick(2);
    f.model->setFolderContentsEditing(false);
    EXPECT_FALSE(f.model->isFolderOpen());
}

TEST(FolderOperations, CreateFolderTrimsTheLabelAndKeepsTheIcon)
{
    EditorFixture f(sampleConfiguration());
    f.model->beginCreateFolder(5);
    EXPECT_EQ(f.model->folderEditTitle(), QStringLiteral("创建分组"));
    EXPECT_EQ(f.model->folderEditDraftLabel(), QStringLiteral("新分组"));
    EXPECT_EQ(f.model->folderEditDraftIcon(), QStringLiteral("folder.fill"));
    // Blanks at both ends, a tab among them, so that trimming has to handle more than spaces.
    f.model->setFolderEditDraftLabel(QStringLiteral("  常用 \t"));
    f.model->setFolderEditDraftIcon(QStringLiteral("star.fill"));
    f.model->saveFolderEdit();
    EXPECT_FALSE(f.model->folderEditSlotIndex());
    const auto folder = f.model->folderAtSlot(5);
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->label, QStringLiteral("常用"));
    EXPECT_EQ(folder->icon, QStringLiteral("star.fill"));

    // Editing shows the folder's values and changes it in place, without any question.
    f.model->beginEditFolder(*folder, 5);
    EXPECT_EQ(f.model->folderEditTitle(), QStringLiteral("编辑分组"));
    EXPECT_EQ(f.model->folderEditDraftLabel(), QStringLiteral("常用"));
    f.model->setFolderEditDraftLabel(QStringLiteral("常用二"));
    f.model->saveFolderEdit();
    EXPECT_EQ(f.model->folderAtSlot(5)->label, QStringLiteral("常用二"));
    // The slot refers to the folder by id, so an edit that made a new id would leave the slot
    // pointing at nothing.
    EXPECT_EQ(f.model->folderAtSlot(5)->id, folder->id);
}

TEST(FolderOperations, BlankLabelsAreNeverSaved)
{
    EditorFixture f(sampleConfiguration());
    for (const QString &blank : {QStringLiteral("   "), QStringLiteral("\n\n"), QStringLiteral(" \t\r\n "), QString()}) {
        f.model->beginCreateFolder(5);
        f.model->setFolderEditDraftLabel(blank);
        // Taken after the sheet is open, so that only writes made by the save itself count.
        const int writes = f.draft.writes;
        f.model->saveFolderEdit();
        EXPECT_EQ(f.draft.writes, writes);
        EXPECT_EQ(f.model->folderEditSlotIndex(), 5) << "the sheet stays";
        EXPECT_FALSE(WheelEditorModel::isSavableFolderLabel(blank));
    }
    EXPECT_TRUE(WheelEditorModel::isSavableFolderLabel(QStringLiteral("  a")));
}

TEST(FolderOperations, AFolderCreatedAfterTheQuestionKeepsTheIconAskedFor)
{
    EditorFixture f(sampleConfiguration());
    // Slot 1 holds script S. Because it is running, replacing it must wait for the guard.
    f.runningScripts.insert(scriptS());
    f.model->beginCreateFolder(1);
    f.model->setFolderEditDraftLabel(QStringLiteral("脚本"));
    f.model->setFolderEditDraftIcon(QStringLiteral("bolt.fill"));
    f.model->saveFolderEdit();
    EXPECT_FALSE(f.model->folderEditSlotIndex()) << "the sheet closes while the question waits";
    EXPECT_EQ(ring(f, 1), scriptS());
    EXPECT_EQ(f.guard->pendingLabel(), std::optional<QString>(QStringLiteral("备份")));

    // Another sheet opens and changes the drafts before the user answers.
    f.model->beginCreateFolder(6);
    // Both sheets share the model's draft fields. The waiting creation must therefore have kept
    // its own label and icon, or the folder in slot 1 would get the heart.
    f.model->setFolderEditDraftIcon(QStringLiteral("heart.fill"));
    f.guard->confirmPendingChange();
    EXPECT_EQ(f.stopped, QList<QUuid>{scriptS()});
    const auto folder = f.model->folderAtSlot(1);
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->icon, QStringLiteral("bolt.fill"));
    EXPECT_EQ(folder->label, QStringLiteral("脚本"));

    // "取消" leaves the slot and the script alone.
    EditorFixture g(sampleConfiguration());
    g.runningScripts.insert(scriptS());
    g.model->beginCreateFolder(1);
    // The untouched default label is savable, so the save gets as far as the guard's question.
    g.model->saveFolderEdit();
    g.guard->clearPending();
    EXPECT_EQ(ring(g, 1), scriptS());
    EXPECT_TRUE(g.stopped.isEmpty());
}

TEST(FolderOperations, AnEditWaitingForTheGuardDoesNothingOnceTheEditorIsGone)
{
    EditorFixture f(sampleConfiguration());
    f.runningScripts.insert(scriptS());
    f.model->requestClearSlot(1);
    // The guard outlives the model while still holding the pending edit. Confirming must then
    // leave slot 1 alone instead of reaching into the destroyed model.
    f.model.reset();
    f.guard->confirmPendingChange();
    EXPECT_EQ(ring(f, 1), scriptS());
}

TEST(EditorState, ChangingThePresetClosesTheFolder)
{
    EditorFixture f(sampleConfiguration());
    f.model->handleDoubleClick(2);
    ASSERT_TRUE(f.model->isFolderContentsEditing());
    AppConfiguration c = f.draft.value;
    c.activeWheelPresetID = c.wheelPresets[1].id;
    // The preset is changed in the draft itself, so the model has to notice it from the draft's
    // change.
    f.draft.set(c);
    EXPECT_FALSE(f.model->isFolderOpen());
    EXPECT_FALSE(f.model->isFolderContentsEditing());
}

TEST(EditorState, MonitorHoldFollowsTheActivePreset)
{
    AppConfiguration config = sampleConfiguration();
    // The only monitor sits inside the folder, not on the main ring, and must still count.
    config.assignMonitorToFolderSlot(MonitorMetric::memoryUsage, folderF(), 3);
    EditorFixture f(config);
    // Someone else (the overlay) holds the monitor too: the editor never gives that back.
    f.monitor->acquire();
    f.model->handleAppear();
    EXPECT_TRUE(f.model->holdsMonitor());
    EXPECT_EQ(f.monitor->clientCount(), 2);
    f.model->handleAppear(); // shown again: still one hold
    EXPECT_EQ(f.monitor->clientCount(), 2);

    // Clearing the last monitor releases the editor's hold while it is still shown: the count goes
    // from 2 to 1.
    f.model->requestClearFolderSlot(folderF(), 3);
    EXPECT_FALSE(f.model->holdsMonitor());
    EXPECT_EQ(f.monitor->clientCount(), 1);
    // With no hold left, hiding must not release again, or the other holder's count would drop to
    // 0.
    f.model->handleDisappear();
    EXPECT_EQ(f.monitor->clientCount(), 1);

    // The first monitor added while shown takes the hold; hiding gives it back.
    f.model->handleAppear();
    EXPECT_EQ(f.monitor->clientCount(), 1);
    // Radius 88 is the middle of the main ring, which runs from 48 to 128.
    f.model->handleDrop({QStringLiteral("monitor:diskIO")},
                        ringPoint(f.model->geometry(), 5, 88));
    EXPECT_EQ(f.monitor->clientCount(), 2);
    f.model->handleDisappear();
    EXPECT_EQ(f.monitor->clientCount(), 1);
    f.model->handleDisappear();
    EXPECT_EQ(f.monitor->clientCount(), 1);
}

} // namespace
