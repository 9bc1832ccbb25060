#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <condition_variable>
#include <mutex>

#include "actions/PlaybackControl.h"
#include "actions/RunningShellWheelGuard.h"
#include "actions/ShortcutExecutionService.h"

namespace {

ActionItem makeAction(ActionType type, const QString &label)
{
    ActionItem a;
    a.id = QUuid::createUuid();
    a.type = type;
    a.label = label;
    return a;
}

struct Rig
{
    // Shortcut playbacks last until cancelled.
    ShortcutExecutionService shortcuts{[](const QString &, PlaybackControl &control) {
        control.sleepMs(600000);
    }};
    QSet<QUuid> runningScripts;
    QStringList log;
    RunningShellWheelGuard guard{shortcuts, scripts()};

    RunningShellWheelGuard::ScriptService scripts()
    {
        RunningShellWheelGuard::ScriptService s;
        s.isRunning = [this](const QUuid &id) { return runningScripts.contains(id); };
        s.stop = [this](const QUuid &id) {
            log << QStringLiteral("stop script");
            runningScripts.remove(id);
        };
        return s;
    }

    RunningShellWheelGuard::Edit edit(const QString &name)
    {
        return [this, name] {
            log << QStringLiteral("edit ") + name;
            if (shortcuts.runningActionIDs().isEmpty())
                log << QStringLiteral("(no playback running)");
        };
    }
};

AppConfiguration configWithFolder(const QUuid &folderID, const QUuid &actionID)
{
    WheelFolder folder;
    folder.id = folderID;
    folder.label = QStringLiteral("工具");
    folder.slotIDs = SlotList(8);
    WheelPreset preset;
    preset.id = QUuid::createUuid();
    preset.name = QStringLiteral("默认");
    preset.layout.slotIDs = SlotList(8);
    preset.layout.slotIDs[2] = folderID;
    preset.layout.slotIDs[3] = actionID;
    preset.folders = {folder};
    AppConfiguration config;
    config.wheelPresets = {preset};
    config.activeWheelPresetID = preset.id;
    return config;
}

} // namespace

TEST(Guard, IdleActionsAndOtherKindsApplyAtOnce)
{
    Rig rig;
    const ActionItem script = makeAction(ActionType::shellScript, "s");
    const ActionItem text = makeAction(ActionType::text, "t");
    rig.runningScripts.insert(text.id); // only scripts and shortcuts are ever held
    rig.guard.requestSlotChange(script, rig.edit("1"));
    rig.guard.requestSlotChange(text, rig.edit("2"));
    rig.guard.requestSlotChange(std::nullopt, rig.edit("3"));
    EXPECT_EQ(rig.log, (QStringList{"edit 1", "(no playback running)", "edit 2",
                                    "(no playback running)", "edit 3", "(no playback running)"}));
    EXPECT_FALSE(rig.guard.hasPendingApply());
}

TEST(Guard, RunningScriptWaitsForTheAnswer)
{
    Rig rig;
    const ActionItem script = makeAction(ActionType::shellScript, "备份");
    rig.runningScripts.insert(script.id);
    QSignalSpy changed(&rig.guard, &RunningShellWheelGuard::pendingChanged);

    rig.guard.requestSlotChange(script, rig.edit("replace"));
    EXPECT_TRUE(rig.log.isEmpty());
    EXPECT_EQ(rig.guard.pendingLabel(), std::optional<QString>(QStringLiteral("备份")));
    EXPECT_EQ(rig.guard.pendingActionID(), std::optional<QUuid>(script.id));
    EXPECT_EQ(RunningShellWheelGuard::stopConfirmationMessage(*rig.guard.pendingLabel()),
              QStringLiteral("「备份」正在运行。从轮盘移除或替换后将停止执行。"));
    EXPECT_GE(changed.count(), 1);

    rig.guard.clearPending();
    EXPECT_TRUE(rig.log.isEmpty());
    EXPECT_TRUE(rig.runningScripts.contains(script.id));
    EXPECT_FALSE(rig.guard.pendingLabel());

    rig.guard.requestSlotChange(script, rig.edit("replace"));
    rig.guard.confirmPendingChange();
    EXPECT_EQ(rig.log, (QStringList{"stop script", "edit replace", "(no playback running)"}));
    EXPECT_FALSE(rig.guard.hasPendingApply());
    EXPECT_FALSE(rig.guard.pendingActionID());
}

TEST(Guard, RunningShortcutIsCancelledBeforeTheEdit)
{
    Rig rig;
    const ActionItem shortcut = makeAction(ActionType::shortcut, "宏");
    rig.shortcuts.run(shortcut.id, QStringLiteral("cmd+c"));
    rig.guard.requestSlotChange(shortcut, rig.edit("delete"));
    EXPECT_TRUE(rig.guard.hasPendingApply());
    rig.guard.confirmPendingChange();
    EXPECT_EQ(rig.log, (QStringList{"edit delete", "(no playback running)"}));
    EXPECT_FALSE(rig.shortcuts.isRunning(shortcut.id));
}

TEST(Guard, ActionThatEndedMeanwhileIsNotStopped)
{
    Rig rig;
    const ActionItem script = makeAction(ActionType::shellScript, "s");
    rig.runningScripts.insert(script.id);
    rig.guard.requestSlotChange(script, rig.edit("x"));
    rig.runningScripts.clear();
    rig.guard.confirmPendingChange();
    EXPECT_EQ(rig.log, (QStringList{"edit x", "(no playback running)"}));
    rig.guard.confirmPendingChange(); // nothing pending any more
    EXPECT_EQ(rig.log.size(), 2);
}

TEST(Guard, FolderSlotsAlwaysAsk)
{
    Rig rig;
    const QUuid folderID = QUuid::createUuid();
    const ActionItem script = makeAction(ActionType::shellScript, "s");
    const AppConfiguration config = configWithFolder(folderID, script.id);

    const struct {
        const char *name;
        qint64 slot;
        bool asks;
    } rows[] = {{"folder slot", 2, true}, {"action slot", 3, false}, {"empty slot", 0, false},
                {"negative index", -1, false}, {"beyond the ring", 8, false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        rig.log.clear();
        rig.guard.requestFolderChange(row.slot, config, std::nullopt, rig.edit("clear"));
        EXPECT_EQ(rig.guard.hasPendingFolderApply(), row.asks);
        EXPECT_EQ(rig.log.isEmpty(), row.asks);
        rig.guard.clearFolderPending();
    }

    rig.log.clear();
    rig.guard.requestFolderChange(2, config, std::nullopt, rig.edit("clear folder"));
    EXPECT_EQ(rig.guard.pendingFolderLabel(), std::optional<QString>(QStringLiteral("工具")));
    EXPECT_EQ(RunningShellWheelGuard::folderConfirmationMessage(*rig.guard.pendingFolderLabel()),
              QStringLiteral("「工具」及其中的内容将被删除。"));
    rig.guard.confirmFolderChange();
    EXPECT_EQ(rig.log, (QStringList{"edit clear folder", "(no playback running)"}));
    EXPECT_FALSE(rig.guard.pendingFolderLabel());
}

TEST(Guard, RequestsReplaceEachOther)
{
    Rig rig;
    const QUuid folderID = QUuid::createUuid();
    const ActionItem script = makeAction(ActionType::shellScript, "s");
    rig.runningScripts.insert(script.id);
    const AppConfiguration config = configWithFolder(folderID, script.id);

    // A folder request drops a waiting stop confirmation; its edit never runs.
    rig.guard.requestSlotChange(script, rig.edit("dropped"));
    rig.guard.requestFolderChange(2, config, std::nullopt, rig.edit("folder"));
    EXPECT_FALSE(rig.guard.hasPendingApply());
    EXPECT_FALSE(rig.guard.pendingLabel());
    EXPECT_TRUE(rig.guard.hasPendingFolderApply());

    // Any later request clears the folder confirmation.
    rig.guard.requestFolderChange(3, config, script, rig.edit("held"));
    EXPECT_FALSE(rig.guard.hasPendingFolderApply());
    EXPECT_TRUE(rig.guard.hasPendingApply());
    rig.guard.confirmPendingChange();
    EXPECT_EQ(rig.log, (QStringList{"stop script", "edit held", "(no playback running)"}));
}
