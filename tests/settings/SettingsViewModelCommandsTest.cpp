// Every command of the settings window, driven without widgets: what it does to the
// draft and the window state, and which change signals it sends (only real changes).
#include "SettingsTestRig.h"
#include "settings/JsonFilePanels.h"
#include "settings/ShareablePresetPanels.h"

#include <QSemaphore>
#include <QThread>

#include <algorithm>

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace settingstest;

namespace {

// The spies start counting when this is built, so build it after the setup whose signals should
// not count.
struct SignalCounts
{
    explicit SignalCounts(SettingsViewModel *m)
        : draft(m, &SettingsViewModel::draftChanged)
        , actions(m, &SettingsViewModel::actionsChanged)
        , preset(m, &SettingsViewModel::activePresetChanged)
        , enabled(m, &SettingsViewModel::wheelEnabledChanged)
    {
    }
    QSignalSpy draft;
    QSignalSpy actions;
    QSignalSpy preset;
    QSignalSpy enabled;
};

int indexOf(const QList<ActionItem> &actions, const QUuid &id)
{
    for (int i = 0; i < actions.size(); ++i) {
        if (actions.at(i).id == id)
            return i;
    }
    // No match gives -1, so a caller can check absence with the same call as position.
    return -1;
}

// A draft with three presets ("一", "二", "三"), "一" active.
void threePresets(Rig &rig)
{
    rig.renameActivePreset(QStringLiteral("一"));
    rig.model->editDraft([](AppConfiguration &c) {
        c.addPreset(false, QStringLiteral("二"));
        c.addPreset(false, QStringLiteral("三"));
    });
    // Activating the first preset explicitly fixes the starting point, whichever preset the
    // additions left active. The rows that switch forward or by offset count from index 0.
    rig.model->activatePreset(rig.model->draft().wheelPresets.first().id);
}

} // namespace

// One row of the command table. arrange may be null when a fresh Rig is enough; act is the command
// under test; check looks at the result and may issue further commands of its own.
struct CommandCase
{
    const char *name;
    std::function<void(Rig &)> arrange;
    std::function<void(Rig &)> act;
    std::function<void(Rig &)> check;
    int draftSignals; // -1: at least one
};

class SettingsCommands : public ::testing::TestWithParam<CommandCase>
{
};

TEST_P(SettingsCommands, ChangeTheDraftAndSignalOnlyRealChanges)
{
    const CommandCase &c = GetParam();
    Rig rig;
    // Calling an empty std::function throws, so rows that pass nullptr for arrange must skip this
    // step.
    if (c.arrange)
        c.arrange(rig);
    // Created between arrange and act, so edits made to set the scene do not add to the expected
    // signal count.
    SignalCounts spies(rig.model.get());
    c.act(rig);
    // check runs before the counts are read, so signals it causes are counted too. Rows whose
    // check activates a preset or confirms a folder change therefore use -1 instead of an exact
    // number.
    c.check(rig);
    if (c.draftSignals < 0)
        EXPECT_GE(spies.draft.count(), 1);
    else
        EXPECT_EQ(spies.draft.count(), c.draftSignals);
    // A command that left the draft alone must not announce changed actions, presets or the wheel
    // switch either. When the draft did change, the other three signals are not examined here.
    if (spies.draft.count() == 0) {
        EXPECT_EQ(spies.actions.count() + spies.preset.count() + spies.enabled.count(), 0);
    }
}

// Each row runs as its own test with a new Rig, so rows cannot influence one another and their
// order does not matter. The lambdas capture nothing; what they need comes through the Rig.
static const CommandCase kCommands[] = {
    {"WheelSwitchOff", nullptr, [](Rig &r) { r.model->setWheelEnabled(false); },
     [](Rig &r) {
         EXPECT_FALSE(r.model->draft().wheelEnabled);
         // The armed wait shows that the switch went into the draft and scheduled a save, rather
         // than writing at once.
         EXPECT_TRUE(r.wait->active);
     },
     1},
    {"AddInMonitorCategoryDoesNothing", [](Rig &r) { r.model->setLibraryCategory(ActionType::monitor); },
     [](Rig &r) { r.model->addAction(); },
     [](Rig &r) {
         // Both ways of adding have to stay closed: the type sheet and a new action opened
         // directly.
         EXPECT_FALSE(r.model->showingAddTypePicker());
         EXPECT_FALSE(r.model->newActionDraft());
     },
     0},
    {"AddInAppleShortcutsCategoryDoesNothing", [](Rig &r) { r.model->setLibraryCategory(ActionType::macShortcut); },
     [](Rig &r) { r.model->addAction(); },
     [](Rig &r) {
         EXPECT_FALSE(r.model->showingAddTypePicker());
         EXPECT_FALSE(r.model->newActionDraft());
     },
     0},
    {"AddInStickyNoteCategoryOpensTheNewNote", [](Rig &r) { r.model->setLibraryCategory(ActionType::stickyNote); },
     [](Rig &r) { r.model->addAction(); },
     [](Rig &r) {
         // A failed ASSERT leaves only this lambda, which is enough to protect the dereferences
         // below; the test body then still goes on to its signal counts.
         ASSERT_TRUE(r.model->newActionDraft());
         EXPECT_EQ(r.model->newActionDraft()->label, QStringLiteral("新便签"));
         EXPECT_EQ(r.model->newActionDraft()->icon, QStringLiteral("note.text"));
         // The content has to be present but empty. An unset optional would fail here, even though
         // both would show no text.
         EXPECT_EQ(r.model->newActionDraft()->content, std::optional(QString()));
         EXPECT_FALSE(r.model->newActionDraft()->shortcut);
     },
     0},
    {"AddInShortcutCategoryOpensTheTypeSheet", nullptr, [](Rig &r) { r.model->addAction(); },
     [](Rig &r) { EXPECT_TRUE(r.model->showingAddTypePicker()); }, 0},
    {"NewShellScriptDefaults", nullptr, [](Rig &r) { r.model->makeNewActionDraft(ActionType::shellScript); },
     [](Rig &r) {
         const ActionItem a = *r.model->newActionDraft();
         EXPECT_EQ(a.label, QStringLiteral("新脚本"));
         EXPECT_EQ(a.content, std::optional(QStringLiteral("#!/bin/bash\n\n")));
         // The alert choice is stored explicitly as true, while the working-directory mode on the
         // next line must stay unset, so the two optionals are checked in different ways.
         EXPECT_EQ(a.shellShowsResultAlert, std::optional(true));
         EXPECT_FALSE(a.shellWorkingDirectoryMode);
         EXPECT_EQ(a.icon, QStringLiteral("terminal.fill"));
     },
     0},
    {"AppendedTextGoesAfterTextsBeforeNotes",
     [](Rig &r) { r.model->appendNewAction(makeAction(ActionType::stickyNote, QStringLiteral("便签"))); },
     [](Rig &r) {
         // Both appends pass the same object and so the same id. The second changes nothing, which
         // is why the row expects one draft signal and not two.
         ActionItem text = makeAction(ActionType::text, QStringLiteral("新文本"));
         r.model->appendNewAction(text);
         r.model->appendNewAction(text); // saving the same new action twice keeps one copy
     },
     [](Rig &r) {
         const QList<ActionItem> &actions = r.model->draft().actions;
         int count = 0;
         int at = -1;
         for (int i = 0; i < actions.size(); ++i) {
             if (actions.at(i).label == QStringLiteral("新文本")) {
                 ++count;
                 at = i;
             }
         }
         EXPECT_EQ(count, 1);
         // Guards the read at at - 1. The read at at + 1 relies on the note from arrange standing
         // behind the text.
         ASSERT_GT(at, 0);
         EXPECT_EQ(actions.at(at - 1).type, ActionType::text);
         EXPECT_EQ(actions.at(at + 1).type, ActionType::stickyNote);
     },
     1},
    {"EditedActionKeepsItsPlace", nullptr,
     [](Rig &r) {
         // The copy keeps its id, and that is how the save finds the action to replace. The second
         // save carries a new id that matches nothing, so it must neither insert an action nor
         // send a signal: one signal for two calls.
         ActionItem edited = r.model->draft().actions.at(1);
         edited.label = QStringLiteral("改过");
         r.model->saveEditedAction(edited);
         ActionItem vanished = makeAction(ActionType::text, QStringLiteral("不存在"));
         r.model->saveEditedAction(vanished);
     },
     [](Rig &r) {
         EXPECT_EQ(r.model->draft().actions.at(1).label, QStringLiteral("改过"));
         // No action may have ended up in the list with a null id.
         EXPECT_EQ(indexOf(r.model->draft().actions, QUuid()), -1);
         for (const ActionItem &a : r.model->draft().actions)
             EXPECT_NE(a.label, QStringLiteral("不存在"));
     },
     1},
    {"DeletingAMonitorDoesNothing", nullptr,
     [](Rig &r) { r.model->deleteAction(makeAction(ActionType::monitor, QStringLiteral("CPU"))); },
     [](Rig &) {}, 0},
    {"DeletingAnIdleShortcutRemovesIt", nullptr,
     [](Rig &r) { r.model->deleteAction(r.model->draft().actions.first()); },
     [](Rig &r) { EXPECT_FALSE(r.guard.hasPendingApply()); }, 1},
    {"DeletingARunningScriptWaitsForTheConfirmation",
     [](Rig &r) {
         ActionItem script = makeAction(ActionType::shellScript, QStringLiteral("长脚本"));
         r.model->appendNewAction(script);
         // The guard asks this set through the Rig's script service, so inserting the id is all it
         // takes to make the script count as running. No process is started.
         r.runningScripts.insert(script.id);
     },
     [](Rig &r) {
         for (const ActionItem &a : r.model->draft().actions) {
             if (a.type == ActionType::shellScript)
                 r.model->deleteAction(a);
         }
     },
     [](Rig &r) {
         // The deletion is parked in the guard instead of being applied, so the draft stays as it
         // was and the row expects no signal.
         EXPECT_TRUE(r.guard.hasPendingApply());
         EXPECT_EQ(r.guard.pendingLabel(), std::optional(QStringLiteral("长脚本")));
         r.guard.clearPending(); // "取消": the action stays
         bool present = false;
         for (const ActionItem &a : r.model->draft().actions)
             present = present || a.label == QStringLiteral("长脚本");
         EXPECT_TRUE(present);
         // The guard's stop callback would have removed the id from the set. Finding it still
         // there shows that cancelling did not stop the script.
         EXPECT_TRUE(r.runningScripts.size() == 1);
     },
     0},
    {"CopyToTheEditedProfileOrOfANoteDoesNothing", nullptr,
     [](Rig &r) {
         // Two refusals with different reasons: the first target is the profile being edited,
         // since a fresh Rig edits the global one; the second action is a sticky note. Both return
         // no value, and the write count covers the whole life of the Rig.
         EXPECT_FALSE(r.model->copyActionToProfile(r.model->draft().actions.first(), ProfileSelection()));
         EXPECT_FALSE(r.model->copyActionToProfile(makeAction(ActionType::stickyNote, QStringLiteral("便签")),
                                                   ProfileSelection::app(QUuid::createUuid())));
     },
     [](Rig &r) { EXPECT_EQ(r.writes.count(), 0); }, 0},
    {"ActivatingALaterPresetPointsForward", [](Rig &r) { threePresets(r); },
     [](Rig &r) { r.model->activatePreset(r.model->draft().wheelPresets.at(2).id); },
     [](Rig &r) {
         // The direction comes from the positions of the old and new preset: from index 0 to 2
         // gives 1, and the way back from 2 to 0 gives -1. The second activation happens inside
         // check, hence the open signal count.
         EXPECT_EQ(r.activePresetName(), QStringLiteral("三"));
         EXPECT_EQ(r.model->wheelPresetSwitchDirection(), 1);
         r.model->activatePreset(r.model->draft().wheelPresets.at(0).id);
         EXPECT_EQ(r.model->wheelPresetSwitchDirection(), -1);
     },
     -1},
    {"ActivatingTheActivePresetChangesNothing",
     [](Rig &r) {
         threePresets(r);
         // An open edit sheet serves as a marker: a real preset switch closes it, as the row for
         // switching by offset shows, so its survival proves that nothing was switched.
         r.model->editAction(r.model->draft().actions.first());
     },
     [](Rig &r) { r.model->activatePreset(r.model->draft().activeWheelPresetID); },
     [](Rig &r) { EXPECT_TRUE(r.model->editingAction()); }, 0},
    {"WithOnePresetTheEditorSwitchesNothing", nullptr, [](Rig &r) { r.model->switchPresetByOffset(1); },
     [](Rig &r) { EXPECT_EQ(r.model->draft().wheelPresets.size(), 1); }, 0},
    {"SwitchingByOffsetClearsTheOpenSheets",
     [](Rig &r) {
         threePresets(r);
         r.model->editAction(r.model->draft().actions.first());
     },
     [](Rig &r) { r.model->switchPresetByOffset(1); },
     [](Rig &r) {
         // One step forward from index 0 reaches index 1, the second preset.
         EXPECT_EQ(r.activePresetName(), QStringLiteral("二"));
         EXPECT_FALSE(r.model->editingAction());
     },
     1},
    {"UnassigningAnEmptySlotAsksNothing", nullptr, [](Rig &r) { r.model->unassignSlot(-1); },
     [](Rig &r) { EXPECT_FALSE(r.guard.hasPendingFolderApply()); }, 0},
    {"UnassigningAFolderSlotAsksFirst",
     [](Rig &r) { r.model->editDraft([](AppConfiguration &c) { c.createFolder(QStringLiteral("工具"), QStringLiteral("folder"), 3); }); },
     [](Rig &r) { r.model->unassignSlot(3); },
     [](Rig &r) {
         // The 3 given to createFolder() is the slot that unassignSlot(3) empties. Until the
         // confirmation the folder stays; confirmFolderChange() then applies the change, so the
         // draft signal for this row comes from check and not from act.
         EXPECT_TRUE(r.guard.hasPendingFolderApply());
         EXPECT_EQ(r.guard.pendingFolderLabel(), std::optional(QStringLiteral("工具")));
         r.guard.confirmFolderChange();
         EXPECT_TRUE(r.model->draft().activeWheelPreset().folders.isEmpty());
     },
     -1},
    {"AFolderSlotBeyondTheFolderChangesNothing",
     [](Rig &r) { r.model->editDraft([](AppConfiguration &c) { c.createFolder(QStringLiteral("工具"), QStringLiteral("folder"), 3); }); },
     [](Rig &r) { r.model->unassignFolderSlot(r.model->draft().activeWheelPreset().folders.first().id, 99); },
     [](Rig &r) { EXPECT_FALSE(r.guard.hasPendingApply()); }, 0},
};

// The row name becomes part of the test name, so it has to be unique and made of letters and
// digits; GoogleTest rejects other names.
INSTANTIATE_TEST_SUITE_P(All, SettingsCommands, ::testing::ValuesIn(kCommands),
                         [](const ::testing::TestParamInfo<CommandCase> &info) { return info.param.name; });

TEST(SettingsViewModel, ScopeTitlesDescriptionsAndCopyTargets)
{
    Rig rig;
    EXPECT_EQ(rig.model->scopeTitle(), QStringLiteral("全局"));
    EXPECT_EQ(rig.model->scopeDescription(), QStringLiteral("除了单独配置的应用，其他所有应用均适用此配置"));
    const QUuid a = rig.addProfile(QStringLiteral("编辑器"));
    const QUuid b = rig.addProfile(QStringLiteral("浏览器"));
    rig.model->selectProfile(ProfileSelection::app(a));
    EXPECT_EQ(rig.model->scopeTitle(), QStringLiteral("编辑器"));
    EXPECT_EQ(rig.model->scopeDescription(), QStringLiteral("仅适用于 编辑器"));
    EXPECT_EQ(rig.model->wheelEditorIdentity().appName, QStringLiteral("编辑器"));
    // The profile being edited is left out of its own targets. With the global one and two
    // applications that leaves two, the global one first.
    const QList<ProfileMoveTarget> targets = rig.model->copyTargets();
    ASSERT_EQ(targets.size(), 2);
    EXPECT_EQ(targets.at(0).title, QStringLiteral("全局"));
    EXPECT_EQ(targets.at(1).selection, ProfileSelection::app(b));

    // The id belongs to no profile. The selection is still accepted, and the titles fall back to
    // general wording instead of showing an empty name.
    rig.model->selectProfile(ProfileSelection::app(QUuid::createUuid()));
    EXPECT_EQ(rig.model->scopeTitle(), QStringLiteral("应用"));
    EXPECT_EQ(rig.model->scopeDescription(), QStringLiteral("仅适用于当前应用"));
}

TEST(SettingsViewModel, DeletingTheEditedProfileFallsBackToTheGlobalOne)
{
    Rig rig;
    const QUuid a = rig.addProfile(QStringLiteral("甲"));
    const QUuid b = rig.addProfile(QStringLiteral("乙"));
    rig.model->selectProfile(ProfileSelection::app(a));
    // Opens an edit sheet whose closing can be observed after the deletion below.
    rig.model->editAction(rig.model->draft().actions.first());

    // Deleting another profile keeps the selection but closes the sheet.
    AppProfileBinding other{b, QStringLiteral("org.example.乙"), QStringLiteral("乙"), true};
    // Asking only records the profile that is to go. Cancelling forgets it and leaves both
    // bindings in the store; a second request is needed before confirming.
    rig.model->requestRemoveProfile(other);
    EXPECT_TRUE(rig.model->profilePendingDeletion());
    rig.model->cancelRemoveProfile();
    EXPECT_FALSE(rig.model->profilePendingDeletion());
    EXPECT_EQ(rig.store->appProfileBindings().size(), 2);
    rig.model->requestRemoveProfile(other);
    rig.model->confirmRemoveProfile();
    EXPECT_EQ(rig.model->selectedProfile(), ProfileSelection::app(a));
    EXPECT_FALSE(rig.model->editingAction());

    // The rename arms a save for 甲 just before that profile is deleted. Without it, the elapse()
    // at the end would have nothing to run and would prove nothing about late saves.
    rig.renameActivePreset(QStringLiteral("删除前"));
    rig.model->requestRemoveProfile(AppProfileBinding{a, QString(), QStringLiteral("甲"), true});
    rig.model->confirmRemoveProfile();
    // The selection cannot stay on a profile that is gone, so it returns to the global one.
    EXPECT_EQ(rig.model->selectedProfile(), ProfileSelection::defaultProfile());
    EXPECT_TRUE(rig.store->appProfileBindings().isEmpty());
    rig.wait->elapse(); // a pending save of the deleted profile writes nothing
    EXPECT_FALSE(QFile::exists(rig.store->profileURL(a)));
}

TEST(SettingsViewModel, CopiesAPresetIntoAnotherProfileAndSaysSo)
{
    Rig rig;
    const QUuid a = rig.addProfile(QStringLiteral("甲"));
    rig.renameActivePreset(QStringLiteral("默认"));
    rig.model->copyActivePresetToProfile(ProfileSelection::app(a));
    ASSERT_TRUE(rig.model->showingWheelIOAlert());
    const QString message = *rig.model->wheelIOAlertMessage();
    // The text is checked in pieces, which leaves open the name the copy received and the number
    // of added actions.
    EXPECT_TRUE(message.startsWith(QStringLiteral("已将「默认」复制到「甲」为「"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("」。 新增 "))) << message.toStdString();
    EXPECT_TRUE(message.endsWith(QStringLiteral(" 个。")));
    // Stops the test if the file cannot be decoded, because the next line dereferences the result.
    ASSERT_TRUE(rig.profileOnDisk(a));
    EXPECT_GE(rig.profileOnDisk(a)->wheelPresets.size(), 2);
    // The rename above had armed the wait. The copy saves the open draft before it starts, so
    // nothing may be left pending afterwards.
    EXPECT_FALSE(rig.wait->active) << "the edited profile was saved first";
    rig.model->dismissWheelIOAlert();
    EXPECT_FALSE(rig.model->showingWheelIOAlert());
}

// A copy chosen for a profile deleted since its menu was built writes no file for it and
// says that it failed, never that it copied.
TEST(SettingsViewModel, CopyingIntoADeletedProfileFailsAndSaysSo)
{
    // The two copies report through different alerts, the wheel alert for a preset and the storage
    // alert for an action, so each row brings its own way to read the message.
    struct Case
    {
        const char *name;
        std::function<void(Rig &, const ProfileSelection &)> copy;
        std::function<std::optional<QString>(Rig &)> message;
    } cases[] = {
        {"preset", [](Rig &r, const ProfileSelection &t) { r.model->copyActivePresetToProfile(t); },
         [](Rig &r) { return r.model->wheelIOAlertMessage(); }},
        {"action",
         [](Rig &r, const ProfileSelection &t) {
             // A value has to come back here, unlike for the refused copies in the command table,
             // which return nothing.
             EXPECT_TRUE(r.model->copyActionToProfile(r.model->draft().actions.first(), t).has_value());
         },
         [](Rig &r) { return r.model->storageAlertMessage(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        const QUuid gone = rig.addProfile(QStringLiteral("甲"));
        // Deleting through the store, not through the window, leaves the test holding an id that
        // no longer stands for a profile, like a menu entry built earlier.
        rig.store->deleteAppProfile(gone);
        c.copy(rig, ProfileSelection::app(gone));
        const std::optional<QString> message = c.message(rig);
        ASSERT_TRUE(message.has_value()) << "nothing was said";
        EXPECT_FALSE(message->startsWith(QStringLiteral("已将"))) << message->toStdString();
        EXPECT_TRUE(message->contains(QStringLiteral("已被删除"))) << message->toStdString();
        // A failed copy must not bring the profile back, neither as a file nor as a binding.
        EXPECT_FALSE(QFile::exists(rig.store->profileURL(gone)));
        EXPECT_TRUE(rig.store->appProfileBindings().isEmpty());
    }
}

TEST(SettingsViewModel, CopyTargetsFollowTheStoresProfiles)
{
    Rig rig;
    QSignalSpy changed(rig.model.get(), &SettingsViewModel::copyTargetsChanged);
    auto titles = [&rig] {
        QStringList t;
        for (const ProfileMoveTarget &target : rig.model->copyTargets())
            t << target.title;
        return t;
    };
    const QUuid a = rig.addProfile(QStringLiteral("甲"));
    EXPECT_GE(changed.count(), 1);
    // The global profile is being edited and so is missing from the list; only the application
    // remains.
    EXPECT_EQ(titles(), QStringList{QStringLiteral("甲")});
    changed.clear();
    rig.addProfile(QStringLiteral("乙"));
    rig.store->deleteAppProfile(a);
    // One addition and one deletion, each of which has to be announced. The lower bound allows for
    // extra signals; the test after this one checks an exact count.
    EXPECT_GE(changed.count(), 2);
    EXPECT_EQ(titles(), QStringList{QStringLiteral("乙")});
}

// A profile's switch changes no copy target: the menus of them (thousands of entries with
// thousands of profiles) are not built again for it; a new name is a change.
TEST(SettingsViewModel, CopyTargetsStayWhileOnlyASwitchTurns)
{
    Rig rig;
    const QUuid a = rig.addProfile(QStringLiteral("甲"));
    // Created after the first profile was added, so that addition is not counted and the spy
    // starts at zero.
    QSignalSpy changed(rig.model.get(), &SettingsViewModel::copyTargetsChanged);
    // Off and on again are two real changes in the store, yet the ids and names that make up the
    // targets stay the same.
    rig.store->setProfileConfigEnabled(ProfileSelection::app(a), false);
    rig.store->setProfileConfigEnabled(ProfileSelection::app(a), true);
    EXPECT_EQ(changed.count(), 0);
    rig.addProfile(QStringLiteral("乙"));
    EXPECT_EQ(changed.count(), 1);
}

TEST(SettingsViewModel, ImportAndExportReportThroughTheWheelAlert)
{
    Rig rig;
    int recorded = 0;
    rig.model->setPresetImportRecorder([&recorded] { ++recorded; });
    const QString preset = rig.base.filePath(QStringLiteral("preset.json"));
    settingstest::writeFile(preset, onePresetFile(QStringLiteral("你好")));
    const QString notAPreset = rig.base.filePath(QStringLiteral("notes.json"));
    settingstest::writeFile(notAPreset, "{\"hello\": true}");
    // A FIFO would hold the import's read (and the quit that waits for it) for good.
    const QString fifo = rig.base.filePath(QStringLiteral("pipe.json"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The file chooser reads this variable by reference, so each row picks its file by assigning
    // it; no value means the panel was cancelled.
    std::optional<QString> chosen;
    SettingsViewModel::PresetTransfer transfer;
    // The export stub writes no file. It puts the scope into its message, which shows that the
    // view model passed the right title and displays the text it got back.
    transfer.exportPreset = [](const AppConfiguration &, const QString &scope) {
        return SettingsViewModel::TransferOutcome{true, QStringLiteral("「") + scope + QStringLiteral("」已导出")};
    };
    transfer.chooseImportFile = [&chosen] { return chosen; };
    // readImport is not replaced here, so the rows go through the reading of real files.
    rig.model->setPresetTransfer(transfer);

    rig.model->exportShareablePreset();
    EXPECT_EQ(rig.model->wheelIOAlertMessage(), std::optional(QStringLiteral("「全局」已导出")));
    rig.model->dismissWheelIOAlert();

    const struct
    {
        const char *what;
        std::optional<QString> file;
        std::optional<QString> alert; // none: no alert
        int presetsAdded;
    } rows[] = {
        {"the panel cancelled", std::nullopt, std::nullopt, 0},
        {"a file that is not there", rig.base.filePath(QStringLiteral("gone.json")),
         QStringLiteral("导入失败：") + readJSONFile(rig.base.filePath(QStringLiteral("gone.json"))).error->description, 0},
        {"a FIFO", fifo, QStringLiteral("导入失败：无法读取文件“") + fifo + QStringLiteral("”：不是普通文件"), 0},
        {"not a preset file", notAPreset, QStringLiteral("导入失败：无法识别的轮盘配置文件格式。"), 0},
        {"a preset file", preset, QStringLiteral("「全局」可分享预设导入完成。新增 1 个动作，复用当前配置库中已有 0 个。"), 1},
    };
    // The rows share one Rig, so the preset that a row adds stays. Expectations are therefore
    // relative to the state taken just before each import.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        // A copy is needed: a reference to the draft would change together with the import and
        // make the comparison below meaningless.
        const AppConfiguration before = rig.model->draft();
        const int recordedBefore = recorded;
        chosen = row.file;
        rig.model->importShareablePreset();
        // The import ends later, so the test waits for it. qWaitFor() processes events meanwhile,
        // which lets a result handed over from another thread reach the window; 60000 ms is just
        // the limit.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.model->isImportingPreset(); }, 60000));
        EXPECT_EQ(rig.model->showingWheelIOAlert(), row.alert.has_value());
        if (row.alert) {
            EXPECT_EQ(rig.model->wheelIOAlertMessage(), row.alert);
        }
        // Closes the alert before the next row, where a leftover one would look like a new
        // message.
        rig.model->dismissWheelIOAlert();
        EXPECT_EQ(rig.model->draft().wheelPresets.size(), before.wheelPresets.size() + row.presetsAdded);
        // presetsAdded doubles as the number of recorder calls: the recorder runs once for a
        // successful import and not for a failed or cancelled one.
        EXPECT_EQ(recorded, recordedBefore + row.presetsAdded);
        if (!row.presetsAdded) {
            EXPECT_EQ(rig.model->draft(), before);
        } else {
            // The preset the file holds, with its action, is the one that came in.
            const auto imported = std::find_if(rig.model->draft().actions.cbegin(), rig.model->draft().actions.cend(),
                                               [](const ActionItem &a) { return a.content == QStringLiteral("你好"); });
            ASSERT_NE(imported, rig.model->draft().actions.cend());
            // The imported preset is the last in the list, and one of its slots must hold the id
            // of the imported action. This checks the link between them, not just that both
            // arrived.
            EXPECT_TRUE(rig.model->draft().wheelPresets.last().layout.slotIDs.contains(std::optional(imported->id)));
        }
    }
}

// The file of an import is read, decoded and checked away from the window's thread: the
// window answers while it runs, and an edit made meanwhile stays beside the imported preset.
TEST(SettingsViewModel, AnImportIsReadAwayFromTheWindowAndKeepsEditsMadeMeanwhile)
{
    Rig rig;
    const QString preset = rig.base.filePath(QStringLiteral("preset.json"));
    settingstest::writeFile(preset, onePresetFile(QStringLiteral("你好")));
    QThread *readOn = nullptr;
    // reading tells the test that the reader has begun; mayRead holds the reader until the test
    // has made its checks. Together they pin the import in its middle without any sleeping.
    QSemaphore reading, mayRead;
    SettingsViewModel::PresetTransfer transfer;
    transfer.chooseImportFile = [&preset] { return std::optional(preset); };
    transfer.readImport = [&](const QString &path) {
        // Written before reading is released, so the test sees the value once its acquire()
        // returns.
        readOn = QThread::currentThread();
        reading.release();
        // Held until the test has looked at the window; never held on the window's thread.
        if (readOn != qApp->thread())
            mayRead.acquire();
        return ShareablePresetPanels::readImport(path);
    };
    rig.model->setPresetTransfer(transfer);
    // If a check ends the test early, this still frees the reader. It is declared after rig and so
    // destroyed before it; otherwise the model's destructor would wait for a thread that waits for
    // mayRead.
    struct Release
    {
        QSemaphore &s;
        ~Release() { s.release(); }
    } releaseAtEnd{mayRead};

    rig.model->importShareablePreset();
    reading.acquire();
    EXPECT_NE(readOn, qApp->thread());
    EXPECT_TRUE(rig.model->isImportingPreset());
    EXPECT_FALSE(rig.model->showingWheelIOAlert());
    // An edit made while the file is held. If the import replaced the draft with one taken at its
    // start, this name would be lost.
    rig.renameActivePreset(QStringLiteral("改过"));
    const QUuid renamed = rig.model->draft().activeWheelPresetID;
    mayRead.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.model->isImportingPreset(); }, 60000));

    EXPECT_EQ(rig.model->wheelIOAlertMessage(),
              std::optional(QStringLiteral("「全局」可分享预设导入完成。新增 1 个动作，复用当前配置库中已有 0 个。")));
    const AppConfiguration &draft = rig.model->draft();
    EXPECT_EQ(draft.wheelPresets.size(), 2);
    // The imported preset becomes the active one, so the renamed preset has to be looked up by the
    // id noted earlier.
    EXPECT_NE(draft.activeWheelPresetID, renamed);
    const auto kept = std::find_if(draft.wheelPresets.cbegin(), draft.wheelPresets.cend(),
                                   [&](const WheelPreset &p) { return p.id == renamed; });
    ASSERT_NE(kept, draft.wheelPresets.cend());
    EXPECT_EQ(kept->name, QStringLiteral("改过"));
    // The save writes the file the import encoded: the bytes the store's own encoding gives.
    rig.wait->elapse();
    // First the save must have reached the store with both presets; the next line then compares
    // the file byte for byte with the store's encoding.
    EXPECT_EQ(rig.store->defaultConfiguration().wheelPresets.size(), 2);
    EXPECT_EQ(settingstest::readFile(rig.store->configURL()), rig.store->defaultConfiguration().encoded());
}

// The program ends while an import reads its file: nothing of it is written, and the next
// start says that the quit stopped it (once), as it tells a restore that a quit stopped. An
// import taken in before the end is not told.
TEST(SettingsViewModel, AQuitDuringAnImportIsToldByTheNextStart)
{
    const QString stopped = QStringLiteral("上次导入预设时程序退出，导入已停止，配置已保持导入前的内容；如仍需要，请再次导入。");
    const struct
    {
        const char *what;
        bool quitWhileReading;
    } rows[] = {{"the quit while the file is read", true}, {"the quit after the import was taken in", false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        Rig rig;
        const QString preset = rig.base.filePath(QStringLiteral("preset.json"));
        settingstest::writeFile(preset, onePresetFile(QStringLiteral("你好")));
        QSemaphore reading, mayRead;
        SettingsViewModel::PresetTransfer transfer;
        transfer.chooseImportFile = [&preset] { return std::optional(preset); };
        transfer.readImport = [&](const QString &path) {
            reading.release();
            mayRead.acquire();
            return ShareablePresetPanels::readImport(path);
        };
        rig.model->setPresetTransfer(transfer);
        // The bytes before the import, possibly empty if there is no file yet; the interrupted
        // import must leave exactly this.
        const QByteArray before = settingstest::readFile(rig.store->configURL());

        rig.model->importShareablePreset();
        reading.acquire();
        // In the second row the import runs to its end before the quit is announced, so there is
        // nothing to report later.
        if (!row.quitWhileReading) {
            mayRead.release();
            ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.model->isImportingPreset(); }, 60000));
        }
        // The application's last signal, as every quit ends with it.
        QMetaObject::invokeMethod(qApp, "aboutToQuit", Qt::DirectConnection);
        if (row.quitWhileReading) {
            // The order matters: the quit is announced while the reader is still held, then the
            // reader is freed, and only then is the model destroyed. Destroying it first would
            // wait for a thread that nobody releases.
            mayRead.release();
            rig.model.reset(); // waits for the import's thread
            EXPECT_EQ(settingstest::readFile(rig.store->configURL()), before);
        }
        const QStringList told = row.quitWhileReading ? QStringList{stopped} : QStringList();
        // Two starts on the same directory: the first may tell of the stopped import, the second
        // must be silent. In the row without an interruption both lists are empty.
        for (const QStringList &expected : {told, QStringList()}) {
            // A new store on the same paths stands for the next start of the program.
            ConfigStore next(rig.paths, &rig.files);
            EXPECT_EQ(next.startUpMessages(), expected);
        }
    }
}

// An import goes into the profile it was asked for, whichever profile the window shows when
// its file has been read: another profile chosen meanwhile gets nothing. When its profile
// was deleted meanwhile, it takes nothing and says so.
TEST(SettingsViewModel, AnImportLandsInTheProfileItWasAskedFor)
{
    const QString done = QStringLiteral("可分享预设导入完成。新增 1 个动作，复用当前配置库中已有 0 个。");
    const struct
    {
        const char *what;
        bool startOnApp;      // the import is asked for on 甲 (else on 全局)
        bool deleteTarget;    // 甲 is deleted while the file is read
        QString alert;
    } rows[] = {
        {"from 全局, 甲 chosen meanwhile", false, false, QStringLiteral("「全局」") + done},
        {"from 甲, 全局 chosen meanwhile", true, false, QStringLiteral("「甲」") + done},
        {"from 甲, 甲 deleted meanwhile", true, true, QStringLiteral("导入失败：这个应用配置已被删除。")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        Rig rig;
        int recorded = 0;
        rig.model->setPresetImportRecorder([&recorded] { ++recorded; });
        const QString presetPath = rig.base.filePath(QStringLiteral("preset.json"));
        settingstest::writeFile(presetPath, onePresetFile(QStringLiteral("你好")));
        QSemaphore reading, mayRead;
        SettingsViewModel::PresetTransfer transfer;
        transfer.chooseImportFile = [&presetPath] { return std::optional(presetPath); };
        transfer.readImport = [&](const QString &path) {
            reading.release();
            mayRead.acquire();
            return ShareablePresetPanels::readImport(path);
        };
        rig.model->setPresetTransfer(transfer);
        // Frees a held reader when an ASSERT leaves the loop body, before rig is destroyed and its
        // model waits for the thread.
        struct Release
        {
            QSemaphore &s;
            ~Release() { s.release(100); }
        } releaseAtEnd{mayRead};
        const QUuid app = rig.addProfile(QStringLiteral("甲"));
        const ProfileSelection target = row.startOnApp ? ProfileSelection::app(app) : ProfileSelection::defaultProfile();
        const ProfileSelection other = row.startOnApp ? ProfileSelection::defaultProfile() : ProfileSelection::app(app);
        rig.model->selectProfile(target);
        // Nothing may be pending before the import begins, so later differences on disk come from
        // the import or from the steps below.
        rig.model->flushPendingSaves();
        // Counted while the target is selected; after the switch below, the draft belongs to the
        // other profile.
        const qsizetype presetsBefore = rig.model->draft().wheelPresets.size();
        // Recognises the import by the text of its action, which works for a draft, a stored
        // configuration and a decoded file alike.
        auto imported = [](const AppConfiguration &c) {
            return std::any_of(c.actions.cbegin(), c.actions.cend(),
                               [](const ActionItem &a) { return a.content == QStringLiteral("你好"); });
        };

        rig.model->importShareablePreset();
        reading.acquire();
        // The user goes on while the file is read: another profile, or the profile deleted.
        if (row.deleteTarget)
            rig.model->deleteProfile(rig.store->appProfileBindings().constFirst());
        else
            rig.model->selectProfile(other);
        // Holds for the deletion row too: removing the selected 甲 falls back to the global
        // profile, which is the other one in that row.
        ASSERT_EQ(rig.model->selectedProfile(), other);
        // Taken while the reader is still held, so it shows the profile on the screen before the
        // import can have any effect.
        const AppConfiguration otherBefore = rig.model->draft();
        mayRead.release();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.model->isImportingPreset(); }, 60000));

        EXPECT_EQ(rig.model->wheelIOAlertMessage(), std::optional(row.alert));
        // The profile on the screen got nothing, in the window or on disk.
        EXPECT_EQ(rig.model->draft(), otherBefore);
        // Runs an armed wait and then flushes what is left, so a wrong change waiting in the draft
        // would reach the disk before it is read.
        rig.wait->elapse();
        rig.model->flushPendingSaves();
        const AppConfiguration otherOnDisk =
            other.isDefault() ? rig.globalOnDisk() : rig.profileOnDisk(*other.appID()).value_or(AppConfiguration());
        EXPECT_FALSE(imported(otherOnDisk));
        EXPECT_FALSE(imported(rig.store->configuration(other)));
        if (row.deleteTarget) {
            // The failed import is not recorded and does not create the deleted profile's file
            // again. The target checks after this block need a profile that still exists, hence
            // the continue.
            EXPECT_EQ(recorded, 0);
            EXPECT_FALSE(rig.profileOnDisk(app).has_value());
            continue;
        }
        // The profile it was asked for holds the preset, on disk and when it is chosen again.
        EXPECT_EQ(recorded, 1);
        // If the file cannot be read, the default configuration stands in. It lacks the imported
        // action, so the check below fails instead of dereferencing nothing.
        const AppConfiguration targetOnDisk =
            target.isDefault() ? rig.globalOnDisk() : rig.profileOnDisk(app).value_or(AppConfiguration());
        EXPECT_TRUE(imported(targetOnDisk));
        EXPECT_EQ(targetOnDisk.wheelPresets.size(), presetsBefore + 1);
        // Choosing the target again brings back its draft, which must agree with the disk: one
        // preset more than before, not two.
        rig.model->selectProfile(target);
        EXPECT_TRUE(imported(rig.model->draft()));
        EXPECT_EQ(rig.model->draft().wheelPresets.size(), presetsBefore + 1);
    }
}

TEST(SettingsViewModel, StorageAlertClearsTheStoresMessage)
{
    Rig rig;
    rig.store->setPersistenceMessage(QStringLiteral("写入失败"));
    rig.model->showStorageAlert(rig.store->persistenceMessage());
    EXPECT_EQ(rig.model->storageAlertMessage(), std::optional(QStringLiteral("写入失败")));
    rig.model->dismissStorageAlert();
    EXPECT_FALSE(rig.model->storageAlertMessage());
    // Dismissing clears two places, the alert in the window and the message in the store. If the
    // store kept its own, the same problem could be shown again.
    EXPECT_TRUE(rig.store->persistenceMessage().isNull());
    // A null message means that there is no problem, so no alert may open.
    rig.model->showStorageAlert(QString());
    EXPECT_FALSE(rig.model->storageAlertMessage());
}

// A storage problem that comes while the alert is up joins the alert after the others
// (once, however often it comes), and "好" lets the store forget the one it holds.
TEST(SettingsViewModel, AStorageAlertThatIsUpListsEveryProblem)
{
    Rig rig;
    // This message is handed over directly and is not held by the store, while the next one comes
    // from the store. Both have to end up in the same alert.
    rig.model->showStorageAlert(QStringLiteral("无法读取 config.json 及其备份，已保留原文件。"));
    rig.store->setPersistenceMessage(QStringLiteral("保存 sticky-notes.json 失败：磁盘已满"));
    // Shown twice in a row, then the first message comes again. Repeats are dropped and the order
    // of first arrival stays: two entries, separated by an empty line.
    rig.model->showStorageAlert(rig.store->persistenceMessage());
    rig.model->showStorageAlert(rig.store->persistenceMessage());
    rig.model->showStorageAlert(QStringLiteral("无法读取 config.json 及其备份，已保留原文件。"));
    EXPECT_EQ(rig.model->storageAlertMessage(),
              std::optional(QStringLiteral("无法读取 config.json 及其备份，已保留原文件。\n\n保存 sticky-notes.json 失败：磁盘已满")));
    rig.model->dismissStorageAlert();
    EXPECT_FALSE(rig.model->storageAlertMessage());
    EXPECT_TRUE(rig.store->persistenceMessage().isNull());
    // The same text as before the dismissal has to appear again, and alone: dismissing also
    // empties the list used to recognise repeats.
    rig.model->showStorageAlert(QStringLiteral("无法读取 config.json 及其备份，已保留原文件。"));
    EXPECT_EQ(rig.model->storageAlertMessage(), std::optional(QStringLiteral("无法读取 config.json 及其备份，已保留原文件。")))
        << "a new alert lists only what came since";
}

TEST(SettingsViewModel, StickyNotesFromTheStoreAreMergedIntoTheDraft)
{
    Rig rig;
    const QUuid a = rig.addProfile(QStringLiteral("甲"));
    rig.model->handleAppear();
    // 甲 is on the screen while the note is saved to the global configuration, so the note has to
    // cross from one profile to the other.
    rig.model->selectProfile(ProfileSelection::app(a));
    // Ids of the actions that are not notes, in list order, taken before the store changes. The
    // lambda is called on the spot so that the list can be const.
    const QList<QUuid> before = [&] {
        QList<QUuid> ids;
        for (const ActionItem &x : rig.model->draft().actions) {
            if (x.type != ActionType::stickyNote)
                ids << x.id;
        }
        return ids;
    }();
    // A note created in its own window lands in the global list.
    AppConfiguration global = rig.store->configuration(ProfileSelection::defaultProfile());
    global.actions.append(makeAction(ActionType::stickyNote, QStringLiteral("窗口里的便签")));
    // A null string means that the save succeeded.
    EXPECT_TRUE(rig.store->saveConfiguration(global, ProfileSelection::defaultProfile()).isNull());
    bool found = false;
    for (const ActionItem &x : rig.model->draft().actions)
        found = found || x.label == QStringLiteral("窗口里的便签");
    EXPECT_TRUE(found);
    QList<QUuid> nonNotes;
    for (const ActionItem &x : rig.model->draft().actions) {
        if (x.type != ActionType::stickyNote)
            nonNotes << x.id;
    }
    // Comparing the lists in order shows that the merge neither added, removed nor moved other
    // actions of 甲.
    EXPECT_EQ(nonNotes, before);
}

TEST(SettingsViewModel, ANoteDeletedInItsWindowLeavesNoSlotBehindInTheDraft)
{
    Rig rig;
    rig.model->handleAppear();
    const ActionItem note = makeAction(ActionType::stickyNote, QStringLiteral("在槽里的便签"));
    rig.model->appendNewAction(note);
    rig.model->editDraft([&note](AppConfiguration &c) { c.assignAction(note.id, 0); });
    // Saves the note and its slot first, so that the store knows the note it is asked to delete
    // and the file really holds the slot.
    rig.wait->elapse();
    ASSERT_EQ(rig.model->draft().activeWheelPreset().layout.slotIDs.at(0), std::optional(note.id));

    // Deleted from its own window while the settings window shows the global profile.
    rig.store->deleteStickyNote(note);
    // The slot must be empty as soon as the deletion returns, before any wait has elapsed. A
    // leftover id would point to an action that is gone.
    EXPECT_EQ(rig.model->draft().activeWheelPreset().layout.slotIDs.at(0), std::nullopt);
    // Lets a save that may be pending run; without one this does nothing. Either way the draft
    // must not write the old slot back to the file.
    rig.wait->elapse();
    EXPECT_EQ(rig.globalOnDisk().activeWheelPreset().layout.slotIDs.at(0), std::nullopt);
}
