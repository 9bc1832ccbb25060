// The action library wired to the settings view model as the program wires it: deleting
// and reordering go through the view model, deleting a running action waits for the
// running-action question, and a reorder keeps every action of the draft.
#include "actions/PlaybackControl.h"
#include "actions/RunningShellWheelGuard.h"
#include "actions/ShortcutExecutionService.h"
#include "app/EditorWiring.h"
#include "app/LibraryWiring.h"
#include "editor/WheelPresetBar.h"
#include "model/AtomicFileStore.h"
#include "model/ConfigStore.h"
#include "model/KestavonPaths.h"
#include "settings/ActionLibraryListModel.h"
#include "settings/ActionLibraryListView.h"
#include "settings/ActionLibraryView.h"
#include "settings/EmptyActionCategoryView.h"
#include "settings/SettingsViewModel.h"
#include "settings/SettingsWindowView.h"

#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Makes an action with a fresh id. Only shortcuts and shell scripts get a payload; for other types
// the caller fills in content, as the sticky note cases do.
ActionItem make(ActionType type, const QString &label)
{
    ActionItem a;
    a.id = QUuid::createUuid();
    a.type = type;
    a.label = label;
    if (type == ActionType::shortcut)
        a.shortcut = "cmd+c";
    if (type == ActionType::shellScript)
        a.content = "sleep 100";
    return a;
}

// Stands in for listing the Mac shortcuts and reports a launch failure, so the view under test
// starts no tool.
MacShortcutsListResult noTool(std::stop_token)
{
    return ProcessRunError{ProcessRunError::Kind::LaunchFailed, 2, "No such file or directory"};
}

// The store, guard, view model and library view joined as in the program, over a temporary folder.
// Members are built in this order and destroyed in reverse: the guard needs shortcuts and
// runningScripts, the model needs the store and guard, and the view goes away before the model it
// is connected to.
struct Rig
{
    QTemporaryDir tmp;
    AtomicFileStore files;
    ConfigStore store{KestavonPaths(tmp.path()), &files};
    ShortcutExecutionService shortcuts{[](const QString &, PlaybackControl &c) { c.sleepMs(600000); }};
    // The ids that count as running. Tests insert an id here instead of starting a process.
    QSet<QUuid> runningScripts;
    RunningShellWheelGuard guard{shortcuts, scripts()};
    SettingsViewModel model{store, guard};
    ActionLibraryView view{noTool, nullptr};

    // Backs the guard's questions with runningScripts: stopping a script just removes its id. The
    // callbacks capture this, so a Rig has to stay where it was built.
    RunningShellWheelGuard::ScriptService scripts()
    {
        RunningShellWheelGuard::ScriptService s;
        s.isRunning = [this](const QUuid &id) { return runningScripts.contains(id); };
        s.stop = [this](const QUuid &id) { runningScripts.remove(id); };
        return s;
    }

    Rig()
    {
        connectActionLibrary(view, model);
        view.resize(340, 560);
        // Shown at a fixed size so that the rows have real rectangles for the simulated clicks.
        view.show();
    }

    // Clicks the middle of the row's delete button on the viewport, which is where an item view
    // receives its mouse events. This takes the same path as a user's click, through the guard.
    void clickDelete(int row)
    {
        ActionLibraryListView *list = view.listView();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->partRect(row, ActionLibraryRowDelegate::Part::deleteButton).center());
    }

    // Looks in the model's draft rather than the list, so it also finds actions that the current
    // category hides.
    bool hasAction(const QUuid &id) const
    {
        for (const ActionItem &a : model.draft().actions)
            if (a.id == id)
                return true;
        return false;
    }
};

TEST(LibraryWiring, DeletingARunningScriptWaitsForTheQuestion)
{
    Rig rig;
    AppConfiguration c = rig.model.draft();
    const ActionItem script = make(ActionType::shellScript, "备份");
    const ActionItem other = make(ActionType::shellScript, "清理");
    c.actions << script << other;
    c.normalizePresets();
    // A copy of the ring, taken after normalizePresets; the edited copy takes effect only through
    // setActiveLayout below.
    SlotList ring = c.activeWheelPreset().layout.slotIDs;
    ring[0] = script.id;
    ring[1] = other.id;
    c.setActiveLayout(c.activeWheelPreset().layout.sectorCount, ring);
    rig.model.setDraft(c);
    rig.model.setLibraryCategory(ActionType::shellScript);
    // The draft starts with no shell scripts, so the two added here are rows 0 and 1.
    ASSERT_EQ(rig.view.listView()->listModel()->rowCount(), 2);
    rig.runningScripts.insert(script.id);

    // Running: nothing changes until the user answers; "取消" keeps it.
    rig.clickDelete(0);
    EXPECT_TRUE(rig.hasAction(script.id));
    // A pending label means the guard is holding the deletion and waiting for an answer.
    ASSERT_TRUE(rig.guard.pendingLabel());
    // Drops the held deletion, so the next attempt needs a new click.
    rig.guard.clearPending();
    EXPECT_TRUE(rig.hasAction(script.id));
    EXPECT_EQ(rig.model.draft().activeWheelPreset().layout.slotIDs.at(0), script.id);

    // "停止并继续": stopped, removed from the library and from its sector.
    rig.clickDelete(0);
    // Confirming first stops the script through the rig's stop callback, which takes its id out of
    // runningScripts, then carries out the deletion.
    rig.guard.confirmPendingChange();
    EXPECT_FALSE(rig.runningScripts.contains(script.id));
    EXPECT_FALSE(rig.hasAction(script.id));
    // The sector is left empty and the ring does not close up: the other script does not move into
    // slot 0.
    EXPECT_FALSE(rig.model.draft().activeWheelPreset().layout.slotIDs.at(0).has_value());
    EXPECT_EQ(rig.view.listView()->listModel()->rowCount(), 1);

    // Not running: at once.
    rig.clickDelete(0);
    EXPECT_FALSE(rig.guard.pendingLabel());
    EXPECT_FALSE(rig.hasAction(other.id));
    // With its last row gone, the category shows the empty view in place of the list.
    EXPECT_EQ(rig.view.currentContent(), static_cast<QWidget *>(rig.view.emptyView()));
}

// Deleting cannot be undone, so no single key press on a focused row deletes: neither an
// action of this profile (and its sector) nor a sticky note, which every profile shares.
TEST(LibraryWiring, NoKeyPressOnAFocusedRowDeletesTheAction)
{
    struct Case
    {
        ActionType type;
        Qt::Key key;
    };
    const Case cases[] = {
        {ActionType::shortcut, Qt::Key_Delete},
        {ActionType::shortcut, Qt::Key_Backspace},
        {ActionType::stickyNote, Qt::Key_Delete},
        {ActionType::stickyNote, Qt::Key_Backspace},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << ActionType(c.type).rawValue().toStdString() << " key " << c.key);
        // A fresh rig for each case, so a deletion in one could not hide or cause a failure in the
        // next.
        Rig rig;
        AppConfiguration config = rig.model.draft();
        ActionItem action = make(c.type, "留下");
        if (c.type == ActionType::stickyNote)
            action.content = "便签内容";
        config.actions << action;
        config.normalizePresets();
        SlotList ring = config.activeWheelPreset().layout.slotIDs;
        ring[0] = action.id;
        config.setActiveLayout(config.activeWheelPreset().layout.sectorCount, ring);
        rig.model.setDraft(config);
        rig.model.setLibraryCategory(c.type);
        ActionLibraryListView *list = rig.view.listView();
        const int rows = list->listModel()->rowCount();
        int row = -1;
        // The row is looked up by id because the draft already has actions of its own, so the new
        // one need not be row 0.
        for (int i = 0; i < rows; ++i)
            if (list->listModel()->actionAt(i).id == action.id)
                row = i;
        ASSERT_GE(row, 0);
        // Counted after setDraft, so anything that call did to the shared notes is not mistaken
        // for an effect of the keys.
        const qsizetype notesBefore = rig.store.globalStickyNotes().size();

        // Clicks the drag area, away from the delete button, to make the row current without
        // triggering anything.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->partRect(row, ActionLibraryRowDelegate::Part::dragArea).center());
        // Without a current row the key presses would have nothing to act on and the test would
        // pass for no reason.
        ASSERT_EQ(list->currentIndex().row(), row);
        QTest::keyClick(list, c.key);
        QTest::keyClick(list, c.key, Qt::ControlModifier);

        EXPECT_TRUE(rig.hasAction(action.id));
        // The sector is checked as well as the library, since a deletion also clears the slot that
        // uses the action.
        EXPECT_EQ(rig.model.draft().activeWheelPreset().layout.slotIDs.at(0), action.id);
        EXPECT_EQ(rig.store.globalStickyNotes().size(), notesBefore);
        EXPECT_EQ(list->listModel()->rowCount(), rows);
    }
}

TEST(LibraryWiring, ReorderChangesTheDraftAndKeepsEveryAction)
{
    Rig rig;
    AppConfiguration c = rig.model.draft();
    const QList<ActionItem> before = c.actions;
    rig.model.setLibraryCategory(ActionType::shortcut);
    const QList<ActionItem> shortcuts = ActionLibraryRules::filteredActions(before, ActionType::shortcut);
    // With three or more, moving the last to the front passes over at least one row that is
    // neither source nor target.
    ASSERT_GE(shortcuts.size(), 3);
    ActionLibraryListView *list = rig.view.listView();
    const QPoint target = list->visualRect(list->listModel()->index(0)).center();
    // The events only point to this data, so it stays alive until both are delivered and the test
    // deletes it itself.
    QMimeData *data = DragPayload::toMimeData(DragPayload::action(shortcuts.last().id));
    QDragEnterEvent enter(target, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    // A drop is preceded by a drag enter, as in a real drag. Both go to the viewport, where item
    // views handle drags.
    QCoreApplication::sendEvent(list->viewport(), &enter);
    QDropEvent dropEvent(QPointF(target), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &dropEvent);
    EXPECT_TRUE(dropEvent.isAccepted());
    delete data;

    const QList<ActionItem> after = rig.model.draft().actions;
    // Dropping the last shortcut on row 0 puts it first: A, B, C becomes C, A, B.
    EXPECT_EQ(ActionLibraryRules::filteredActions(after, ActionType::shortcut).first().id, shortcuts.last().id);
    EXPECT_EQ(after.size(), before.size());
    // The full list is compared, not just the shortcuts, because reordering one category rewrites
    // a draft that holds the others too.
    for (const ActionItem &a : before)
        EXPECT_TRUE(after.contains(a)) << a.label.toStdString();
}

// The "复制到其他应用配置" menus of the library's rows and of the preset bar list the
// store's profiles as they are now: one added since shows, one deleted since is gone, with
// no change to the draft or the selection in between.
TEST(LibraryWiring, CopyMenusFollowTheStoresProfiles)
{
    Rig rig;
    SettingsWindowView window(rig.model, PermissionMenuButton::Permission{});
    installWheelEditor(window, rig.model);
    auto *bar = window.findChild<WheelPresetBar *>();
    ASSERT_NE(bar, nullptr);
    rig.model.setLibraryCategory(ActionType::shortcut);

    // Collects the entries of the copy submenu. iconText gives an entry's text without mnemonic
    // ampersands. If the submenu is absent the list is empty and the comparison fails.
    auto titles = [](QMenu *menu) {
        QStringList t;
        for (QAction *a : menu->actions())
            if (QMenu *copy = a->menu(); copy && a->text() == QStringLiteral("复制到其他应用配置"))
                for (QAction *entry : copy->actions())
                    t << entry->iconText();
        return t;
    };
    // Each entry builds its menu when called, so the same two functions can be asked again after
    // the store changes.
    struct Menu
    {
        const char *what;
        std::function<QStringList()> entries;
    } menus[] = {
        {"library row",
         [&] {
             // The returned menu belongs to the caller, so it is deleted once its titles are read.
             std::unique_ptr<QMenu> menu(rig.view.listView()->makeContextMenu(0));
             return menu ? titles(menu.get()) : QStringList{QStringLiteral("no menu")};
         }},
        {"preset bar",
         [&] {
             bar->rebuildManageMenu();
             return titles(bar->manageMenu());
         }},
    };

    const QUuid a = *rig.store.addAppProfile(QStringLiteral("org.example.a"), QStringLiteral("甲"));
    for (const Menu &m : menus)
        EXPECT_EQ(m.entries(), QStringList{QStringLiteral("甲")}) << m.what;
    rig.store.addAppProfile(QStringLiteral("org.example.b"), QStringLiteral("乙"));
    // One profile is added and another deleted, so the count stays at one and only the name shows
    // whether a menu is stale.
    rig.store.deleteAppProfile(a);
    for (const Menu &m : menus)
        EXPECT_EQ(m.entries(), QStringList{QStringLiteral("乙")}) << m.what;
}

} // namespace
