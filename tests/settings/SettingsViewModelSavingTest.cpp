// The draft reaches disk only through the debounced save: once per pause, at once on a
// profile switch, on the flush request and on close; never over a restored backup; and
// never losing an edit to a sticky-note deletion or a failed copy.
#include "SettingsTestRig.h"

#include <QDir>
#include <QSemaphore>
#include <gtest/gtest.h>

using namespace settingstest;

TEST(SettingsDraftSaving, TwoQuickEditsGiveOneWriteOfTheSecondState)
{
    Rig rig;
    rig.writes.clear();
    rig.renameActivePreset(QStringLiteral("第一"));
    rig.renameActivePreset(QStringLiteral("第二"));
    EXPECT_EQ(rig.writes.count(), 0) << "nothing is written before the pause";
    EXPECT_EQ(rig.wait->starts, 2) << "each edit restarts the wait";
    rig.wait->elapse();
    EXPECT_EQ(rig.writes.count(), 1);
    EXPECT_EQ(rig.globalOnDisk().activeWheelPreset().name, QStringLiteral("第二"));
    rig.wait->elapse();
    EXPECT_EQ(rig.writes.count(), 1) << "nothing is left to write";
}

TEST(SettingsDraftSaving, AnEditThatChangesNothingSchedulesNothing)
{
    Rig rig;
    const QSignalSpy changed(rig.model.get(), &SettingsViewModel::draftChanged);
    rig.model->setWheelEnabled(rig.model->draft().wheelEnabled);
    rig.model->setDraft(rig.model->draft());
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(rig.wait->starts, 0);
}

TEST(SettingsDraftSaving, ProfileSwitchWritesTheOldProfileAtOnceAndNothingLater)
{
    Rig rig;
    const QUuid a = rig.addProfile(QStringLiteral("甲"));
    rig.model->selectProfile(ProfileSelection::app(a));
    rig.wait->elapse(); // the new profile's first save creates its file
    rig.renameActivePreset(QStringLiteral("甲的编辑"));
    rig.writes.clear();

    rig.model->selectProfile(ProfileSelection::defaultProfile());
    ASSERT_TRUE(rig.profileOnDisk(a));
    EXPECT_EQ(rig.profileOnDisk(a)->activeWheelPreset().name, QStringLiteral("甲的编辑"));
    const int afterSwitch = rig.writes.count();
    EXPECT_GE(afterSwitch, 1);
    rig.wait->elapse();
    EXPECT_EQ(rig.profileOnDisk(a)->activeWheelPreset().name, QStringLiteral("甲的编辑"));
    EXPECT_EQ(rig.model->selectedProfile(), ProfileSelection::defaultProfile());
    EXPECT_EQ(rig.store->settingsWheelProfileSelection(), std::optional(ProfileSelection::defaultProfile()));
}

TEST(SettingsDraftSaving, CloseFlushRequestAndReselectingTheSameProfile)
{
    Rig rig;
    rig.model->handleAppear();
    EXPECT_EQ(rig.store->settingsWheelProfileSelection(), std::optional(ProfileSelection::defaultProfile()));

    // Closing 50 ms after an edit writes it at once.
    rig.renameActivePreset(QStringLiteral("关窗前"));
    rig.writes.clear();
    rig.model->handleDisappear();
    EXPECT_EQ(rig.writes.count(), 1);
    EXPECT_EQ(rig.globalOnDisk().activeWheelPreset().name, QStringLiteral("关窗前"));
    EXPECT_EQ(rig.store->settingsWheelProfileSelection(), std::nullopt);
    EXPECT_FALSE(rig.wait->active);

    // The flush request with nothing pending still writes the current draft once.
    rig.model->handleAppear();
    rig.writes.clear();
    Q_EMIT rig.store->kestavonFlushSettingsDraft();
    EXPECT_EQ(rig.writes.count(), 1);

    // Choosing the selected profile again writes nothing but ends folder editing.
    rig.model->setFolderContentsEditing(true);
    rig.writes.clear();
    rig.model->selectProfile(ProfileSelection::defaultProfile());
    EXPECT_EQ(rig.writes.count(), 0);
    EXPECT_FALSE(rig.model->isFolderContentsEditing());
}

TEST(SettingsDraftSaving, APendingEditNeverOverwritesARestoredBackup)
{
    Rig rig;
    const QUuid a = rig.addProfile(QStringLiteral("甲"));
    const QByteArray backup = rig.backupBytes();
    ASSERT_FALSE(backup.isEmpty());

    rig.model->handleAppear();
    rig.model->selectProfile(ProfileSelection::app(a));
    rig.model->setLibraryCategory(ActionType::text);
    rig.renameActivePreset(QStringLiteral("恢复前的编辑"));
    ASSERT_TRUE(rig.wait->active);

    ASSERT_TRUE(rig.restore(backup));
    const QByteArray restoredGlobal = readFile(rig.store->configURL());
    const QByteArray restoredProfile = readFile(rig.store->profileURL(a));

    // Whatever happens next, the edit made before the restore is never written.
    rig.wait->elapse();
    rig.model->handleDisappear();
    Q_EMIT rig.store->kestavonFlushSettingsDraft();
    EXPECT_EQ(readFile(rig.store->profileURL(a)), restoredProfile);
    EXPECT_FALSE(readFile(rig.store->profileURL(a)).contains("恢复前的编辑"));
    EXPECT_EQ(rig.model->selectedProfile(), ProfileSelection::defaultProfile());
    EXPECT_EQ(rig.model->libraryCategory(), ActionType::shortcut);
    EXPECT_EQ(rig.model->draft(), rig.store->configuration(ProfileSelection::defaultProfile()));
    EXPECT_FALSE(rig.globalOnDisk().activeWheelPreset().name.contains(QStringLiteral("恢复前")));
    Q_UNUSED(restoredGlobal);
}

TEST(SettingsDraftSaving, DeletingAStickyNoteKeepsAnEditMadeJustBefore)
{
    Rig rig;
    ActionItem note = makeAction(ActionType::stickyNote, QStringLiteral("要删的便签"));
    rig.model->appendNewAction(note);
    rig.wait->elapse();
    const qsizetype notesBefore = rig.store->globalStickyNotes().size();
    ASSERT_GE(notesBefore, 1);

    // An edit less than 250 ms before the deletion.
    rig.renameActivePreset(QStringLiteral("删除便签前的编辑"));
    ASSERT_TRUE(rig.wait->active);
    rig.model->deleteAction(note);

    EXPECT_EQ(rig.store->globalStickyNotes().size(), notesBefore - 1);
    EXPECT_EQ(rig.activePresetName(), QStringLiteral("删除便签前的编辑"));
    EXPECT_EQ(rig.globalOnDisk().activeWheelPreset().name, QStringLiteral("删除便签前的编辑"));
    for (const ActionItem &a : rig.model->draft().actions)
        EXPECT_NE(a.label, QStringLiteral("要删的便签"));
}

TEST(SettingsDraftSaving, CopiesNeverWriteOverAProfileThatCannotBeRead)
{
    Rig rig;
    const QUuid a = rig.addProfile(QStringLiteral("甲"));
    // The profile's file and its backup copy are both damaged.
    QDir().mkpath(rig.store->profilesDirectory());
    const QByteArray damaged("{ not json");
    writeFile(rig.store->profileURL(a), damaged);
    writeFile(AtomicFileStore::backupPath(rig.store->profileURL(a)), damaged);
    const ActionItem shortcut = rig.model->draft().actions.first();
    const AppConfiguration draftBefore = rig.model->draft();

    const std::optional<QString> error = rig.model->copyActionToProfile(shortcut, ProfileSelection::app(a));
    ASSERT_TRUE(error);
    EXPECT_FALSE(error->isEmpty());
    EXPECT_EQ(readFile(rig.store->profileURL(a)), damaged);
    EXPECT_EQ(rig.model->storageAlertMessage(), error);
    EXPECT_EQ(rig.model->draft(), draftBefore);

    rig.model->copyActivePresetToProfile(ProfileSelection::app(a));
    EXPECT_EQ(readFile(rig.store->profileURL(a)), damaged);
    ASSERT_TRUE(rig.model->showingWheelIOAlert());
    EXPECT_TRUE(rig.model->wheelIOAlertMessage()->startsWith(QStringLiteral("复制失败：")));
    EXPECT_EQ(rig.model->draft(), draftBefore);
}

TEST(SettingsDraftSaving, AFailedWriteOfTheEditedProfileKeepsTheEditPending)
{
    Rig rig;
    const QUuid a = rig.addProfile(QStringLiteral("甲"));
    rig.renameActivePreset(QStringLiteral("写不进去"));
    // The global file cannot be replaced: a folder stands in its place.
    QFile::remove(rig.store->configURL());
    QDir().mkpath(rig.store->configURL());

    rig.model->copyActivePresetToProfile(ProfileSelection::app(a));
    EXPECT_TRUE(rig.model->persistence().pendingValue().has_value())
        << "the edit that could not be written is still waiting for its save";
    EXPECT_FALSE(rig.store->persistenceMessage().isNull());
    // The copy itself reached the other profile.
    const std::optional<AppConfiguration> target = rig.profileOnDisk(a);
    ASSERT_TRUE(target);
    bool copied = false;
    for (const WheelPreset &p : target->wheelPresets)
        copied = copied || p.name.startsWith(QStringLiteral("写不进去"));
    EXPECT_TRUE(copied);
}

TEST(SettingsDraftSaving, CopyingIntoTheGlobalProfileReportsAFailedWrite)
{
    Rig rig;
    const QUuid a = rig.addProfile(QStringLiteral("甲"));
    rig.model->selectProfile(ProfileSelection::app(a));
    rig.wait->elapse();
    QFile::remove(rig.store->configURL());
    QDir().mkpath(rig.store->configURL());
    const std::optional<QString> error =
        rig.model->copyActionToProfile(rig.model->draft().actions.first(), ProfileSelection::defaultProfile());
    ASSERT_TRUE(error);
    EXPECT_EQ(rig.model->storageAlertMessage(), error);
}

// An automatic save that fails (a folder stands in the way of the backup copy) is not
// dropped once its alert is answered: it stays pending, the reopened window shows the
// edit (and the alert again while the disk still refuses it), and once the disk is
// fixed the next chance writes it: closing the window, quitting or reopening it.
TEST(SettingsDraftSaving, AFailedAutomaticSaveIsWrittenAtTheNextChance)
{
    const struct {
        const char *name;
        bool appProfile;
        bool closedBeforeTheFix;
        std::function<void(Rig &)> chance;
    } cases[] = {
        {"close", false, false, [](Rig &r) { r.model->handleDisappear(); }},
        {"close, profile", true, false, [](Rig &r) { r.model->handleDisappear(); }},
        {"quit", false, false, [](Rig &r) { r.model->flushPendingSaves(); }},
        {"quit after closing, profile", true, true, [](Rig &r) { r.model->flushPendingSaves(); }},
        {"the model goes, profile", true, false, [](Rig &r) { r.model.reset(); }},
        {"reopen, profile", true, true, [](Rig &r) { r.model->handleAppear(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        std::optional<QUuid> id;
        if (c.appProfile) {
            id = rig.addProfile(QStringLiteral("甲"));
            rig.model->selectProfile(ProfileSelection::app(*id));
            rig.wait->elapse();
        }
        // The store's messages come up as the window's alert, as the program wires them.
        QObject::connect(rig.store.get(), &ConfigStore::persistenceMessageChanged, rig.store.get(), [&rig] {
            if (rig.model && !rig.store->persistenceMessage().isNull())
                rig.model->showStorageAlert(rig.store->persistenceMessage());
        });
        rig.model->handleAppear();
        const QString file = id ? rig.store->profileURL(*id) : rig.store->configURL();
        const QString blocked = AtomicFileStore::backupPath(file);
        QFile::remove(blocked);
        ASSERT_TRUE(QDir().mkpath(blocked));

        rig.renameActivePreset(QStringLiteral("写不进去的编辑"));
        rig.wait->elapse();
        ASSERT_TRUE(rig.model->storageAlertMessage()) << "the failure is shown";
        rig.model->dismissStorageAlert();
        EXPECT_FALSE(readFile(file).contains("写不进去的编辑"));

        // Closed and reopened while the disk still refuses: the window shows the edit and
        // says again that it is not written.
        rig.model->handleDisappear();
        rig.model->handleAppear();
        EXPECT_EQ(rig.activePresetName(), QStringLiteral("写不进去的编辑"));
        EXPECT_TRUE(rig.model->storageAlertMessage());
        rig.model->dismissStorageAlert();

        if (c.closedBeforeTheFix)
            rig.model->handleDisappear();
        EXPECT_FALSE(readFile(file).contains("写不进去的编辑"));

        ASSERT_TRUE(QDir(blocked).removeRecursively());
        c.chance(rig);
        EXPECT_TRUE(readFile(file).contains("写不进去的编辑"));
    }
}

// An edit of one profile that cannot be written survives a switch to another profile and
// its edits: choosing the profile again shows it, and closing the window writes both.
TEST(SettingsDraftSaving, AFailedSaveOfAProfileLeftBehindIsKeptAndWrittenLater)
{
    Rig rig;
    const QUuid a = rig.addProfile(QStringLiteral("甲"));
    rig.model->handleAppear();
    rig.model->selectProfile(ProfileSelection::app(a));
    rig.wait->elapse();
    const QString blocked = AtomicFileStore::backupPath(rig.store->profileURL(a));
    QFile::remove(blocked);
    ASSERT_TRUE(QDir().mkpath(blocked));
    rig.renameActivePreset(QStringLiteral("甲的编辑"));

    rig.model->selectProfile(ProfileSelection::defaultProfile());
    rig.renameActivePreset(QStringLiteral("全局的编辑"));
    rig.wait->elapse();
    EXPECT_EQ(rig.globalOnDisk().activeWheelPreset().name, QStringLiteral("全局的编辑"));

    rig.model->selectProfile(ProfileSelection::app(a));
    EXPECT_EQ(rig.activePresetName(), QStringLiteral("甲的编辑"));
    rig.model->selectProfile(ProfileSelection::defaultProfile());

    ASSERT_TRUE(QDir(blocked).removeRecursively());
    rig.model->handleDisappear();
    ASSERT_TRUE(rig.profileOnDisk(a));
    EXPECT_EQ(rig.profileOnDisk(a)->activeWheelPreset().name, QStringLiteral("甲的编辑"));
    EXPECT_EQ(rig.globalOnDisk().activeWheelPreset().name, QStringLiteral("全局的编辑"));
}

// An edit of a profile left behind whose save failed waits with the others in one place:
// once the disk takes it again, whatever writes next writes it too: the next edit of
// another profile, a switch to a third profile, the flush request, closing, reopening or
// quitting. Until then choosing its profile shows it.
TEST(SettingsDraftSaving, AFailedSaveOfAProfileLeftBehindIsWrittenAtTheNextChance)
{
    const struct {
        const char *name;
        std::function<void(Rig &, const QUuid &third)> chance;
    } cases[] = {
        {"the next edit of another profile",
         [](Rig &r, const QUuid &) {
             r.renameActivePreset(QStringLiteral("全局的下一次编辑"));
             r.wait->elapse();
         }},
        {"a switch to a third profile", [](Rig &r, const QUuid &third) { r.model->selectProfile(ProfileSelection::app(third)); }},
        {"the flush request", [](Rig &r, const QUuid &) { Q_EMIT r.store->kestavonFlushSettingsDraft(); }},
        {"close", [](Rig &r, const QUuid &) { r.model->handleDisappear(); }},
        {"reopen",
         [](Rig &r, const QUuid &) {
             r.model->handleDisappear();
             r.model->handleAppear();
         }},
        {"quit", [](Rig &r, const QUuid &) { r.model->flushPendingSaves(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        const QUuid a = rig.addProfile(QStringLiteral("甲"));
        const QUuid third = rig.addProfile(QStringLiteral("丙"));
        rig.model->handleAppear();
        rig.model->selectProfile(ProfileSelection::app(a));
        rig.wait->elapse();
        const QString file = rig.store->profileURL(a);
        const QString blocked = AtomicFileStore::backupPath(file);
        QFile::remove(blocked);
        ASSERT_TRUE(QDir().mkpath(blocked));
        rig.renameActivePreset(QStringLiteral("甲的编辑"));
        rig.wait->elapse();
        rig.model->selectProfile(ProfileSelection::defaultProfile());
        rig.renameActivePreset(QStringLiteral("全局的编辑"));
        rig.wait->elapse();
        EXPECT_EQ(rig.globalOnDisk().activeWheelPreset().name, QStringLiteral("全局的编辑"));
        EXPECT_FALSE(readFile(file).contains("甲的编辑"));
        EXPECT_TRUE(rig.model->persistence().pendingValue(ProfileSelection::app(a)).has_value());

        ASSERT_TRUE(QDir(blocked).removeRecursively());
        c.chance(rig, third);
        EXPECT_TRUE(readFile(file).contains("甲的编辑"));
        EXPECT_FALSE(rig.model->persistence().pendingValue(ProfileSelection::app(a)).has_value());
        EXPECT_FALSE(readFile(rig.store->configURL()).isEmpty());
        EXPECT_EQ(rig.globalOnDisk().activeWheelPreset().name.startsWith(QStringLiteral("全局的")), true);
    }
}

// An import that would take the profile's file past the size a load reads is refused
// before it is told, in the words the save would report, and nothing of it stays: not
// in the draft, not waiting to be written, not on disk.
TEST(SettingsDraftSaving, AnImportTheSaveWouldRefuseIsRefusedBeforeItIsTold)
{
    const struct
    {
        const char *what;
        bool appProfile;
    } rows[] = {{"the global configuration", false}, {"an application profile", true}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        Rig rig;
        int recorded = 0;
        rig.model->setPresetImportRecorder([&recorded] { ++recorded; });
        const QString presetPath = rig.base.filePath(QStringLiteral("preset.json"));
        settingstest::writeFile(presetPath, onePresetFile(QString(4096, QLatin1Char('n'))));
        SettingsViewModel::PresetTransfer transfer;
        transfer.chooseImportFile = [presetPath] { return std::optional(presetPath); };
        rig.model->setPresetTransfer(transfer);
        ProfileSelection profile = ProfileSelection::defaultProfile();
        if (row.appProfile) {
            profile = ProfileSelection::app(rig.addProfile(QStringLiteral("甲")));
            rig.model->selectProfile(profile);
        }
        rig.model->flushPendingSaves(); // the draft as loaded is on disk, nothing waits
        const QString file = profile.isDefault() ? rig.store->configURL() : rig.store->profileURL(*profile.appID());
        const QByteArray onDisk = readFile(file);
        ASSERT_FALSE(onDisk.isEmpty());
        // The import's one text would take the file past the bound; what is there fits.
        const qint64 bound = onDisk.size() + 1024;
        rig.files.setMaximumFileBytes(bound);
        const AppConfiguration before = rig.model->draft();
        const int writesBefore = rig.writes.count();

        rig.model->importShareablePreset();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.model->isImportingPreset(); }, 60000));

        EXPECT_EQ(rig.model->wheelIOAlertMessage(),
                  std::optional(QStringLiteral("导入失败：") + DataFolderWriter::tooLargeText(file, bound)));
        EXPECT_EQ(rig.model->draft(), before);
        EXPECT_EQ(recorded, 0);
        EXPECT_FALSE(rig.model->persistence().pendingValue(profile));
        rig.wait->elapse();
        rig.model->flushPendingSaves();
        EXPECT_EQ(rig.writes.count(), writesBefore);
        EXPECT_TRUE(rig.store->persistenceMessage().isNull());
        EXPECT_EQ(readFile(file), onDisk);
    }
}

// An import asked for while a restore writes the data folder is refused at once, in the
// words every save is refused with then (one sentence, one full stop), and takes nothing.
TEST(SettingsDraftSaving, AnImportDuringARestoreIsRefusedInTheSavesWords)
{
    Rig rig;
    const QString presetPath = rig.base.filePath(QStringLiteral("preset.json"));
    settingstest::writeFile(presetPath, onePresetFile(QStringLiteral("你好")));
    bool chosen = false;
    SettingsViewModel::PresetTransfer transfer;
    transfer.chooseImportFile = [&chosen, presetPath] {
        chosen = true;
        return std::optional(presetPath);
    };
    rig.model->setPresetTransfer(transfer);
    QSemaphore reading, mayEnd;
    ASSERT_TRUE(rig.store->startFullBackupRestore(
        [&]() -> Result<QByteArray, QString> {
            reading.release();
            mayEnd.acquire();
            return QStringLiteral("读取中止");
        },
        *rig.wake));
    reading.acquire();
    const AppConfiguration before = rig.model->draft();

    rig.model->importShareablePreset();
    mayEnd.release();

    EXPECT_FALSE(chosen) << "the panel opened for an import that cannot be kept";
    EXPECT_FALSE(rig.model->isImportingPreset());
    EXPECT_EQ(rig.model->wheelIOAlertMessage(),
              std::optional(QStringLiteral("导入失败：保存 config.json 失败：") + ConfigStore::restoreRunningText()
                            + QStringLiteral("。")));
    EXPECT_EQ(rig.model->draft(), before);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.store->isRestoringFullBackup(); }, 60000));
}
