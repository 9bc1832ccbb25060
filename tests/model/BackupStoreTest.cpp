// The store's side of the full backup: collecting it, restoring it as one batch, and
// the debounced draft save that must never write over a restore.
#include "support/ManualDebounceTimer.h"
#include "support/TestHelpers.h"
#include "model/ConfigStore.h"
#include "model/DataFolderClaim.h"
#include "model/JsonFields.h"
#include "model/KestavonFullBackup.h"
#include "model/SettingsDraftSaveRequest.h"
#include "model/WakeSettingsStore.h"

#include "ModelFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <memory>
#include <unistd.h>

namespace {

using modeltest::filesBelow;

// Every file below a folder with its bytes, but the word a quit leaves for the next start.
QMap<QString, QByteArray> snapshotBesideQuitNote(const QString &root)
{
    QMap<QString, QByteArray> files = filesBelow(root);
    files.remove(AtomicBatchJournal::quitName());
    return files;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One data directory with its own stores, as the program would have them.
struct Installation
{
    QTemporaryDir base;
    KestavonPaths paths{base.path()};
    AtomicFileStore files;
    std::unique_ptr<ConfigStore> store;
    std::unique_ptr<WakeSettingsStore> wake;

    Installation()
    {
        start();
    }
    // The store first: a restore's thread that it waits for may still use the wake store.
    ~Installation()
    {
        store.reset();
        wake.reset();
    }
    void start()
    {
        store.reset();
        wake.reset();
        store = std::make_unique<ConfigStore>(paths, &files);
        wake = std::make_unique<WakeSettingsStore>(paths, store.get(), &files);
    }
    QString dataDir() const { return paths.applicationSupportDirectory(); }

    QByteArray backupBytes()
    {
        auto backup = store->makeFullBackup(*wake);
        EXPECT_TRUE(backup.ok()) << (backup.ok() ? "" : backup.error().description().toStdString());
        return backup.ok() ? KestavonFullBackup::encodeJSON(backup.value()) : QByteArray();
    }
    std::optional<FullBackupRestoreError> restore(const QByteArray &bytes)
    {
        auto decoded = KestavonFullBackup::decodeJSON(bytes);
        EXPECT_TRUE(decoded.ok());
        return store->restoreFullBackup(decoded.value(), *wake);
    }
};

ActionItem note(const QString &label, const QString &content)
{
    ActionItem a;
    a.id = JsonFields::newUUID();
    a.type = ActionType::stickyNote;
    a.label = label;
    a.content = content;
    return a;
}

// Fills an installation with two profiles, a script with a working folder, an extra
// sticky note and changed wake settings.
void furnish(Installation &in)
{
    ConfigStore &s = *in.store;
    const QUuid firefox = *s.addAppProfile(QStringLiteral("org.mozilla.firefox"), QStringLiteral("Firefox"));
    const QUuid terminal = *s.addAppProfile(QStringLiteral("org.gnome.Terminal"), QStringLiteral("终端"));
    s.setProfileConfigEnabled(ProfileSelection::app(firefox), true);

    AppConfiguration global = s.configuration(ProfileSelection::defaultProfile());
    ActionItem script;
    script.id = JsonFields::newUUID();
    script.type = ActionType::shellScript;
    script.label = QStringLiteral("构建");
    script.content = QStringLiteral("make -j3");
    script.securityScopedPath = QStringLiteral("/srv/project");
    global.actions.append(script);
    global.actions.append(note(QStringLiteral("购物"), QStringLiteral("牛奶")));
    ActionItem::sortByTypeOrder(global.actions);
    global.assignAction(script.id, 7);
    global.addPreset(true, QStringLiteral("工作"));
    global.createFolder(QStringLiteral("工具"), QStringLiteral("folder.fill"), 2);
    EXPECT_TRUE(s.saveConfiguration(global, ProfileSelection::defaultProfile()).isNull());

    AppConfiguration fx = s.configuration(ProfileSelection::app(firefox));
    fx.assignMonitor(MonitorMetric::memoryUsage, 0);
    EXPECT_TRUE(s.saveConfiguration(fx, ProfileSelection::app(firefox)).isNull());
    AppConfiguration term = s.configuration(ProfileSelection::app(terminal));
    term.wheelEnabled = false;
    EXPECT_TRUE(s.saveConfiguration(term, ProfileSelection::app(terminal)).isNull());

    in.wake->setMouseButton(WheelMouseButton::sideForward);
    in.wake->setModifierMask(WheelWakeSettings::kCommand | WheelWakeSettings::kOption);
    in.wake->setUnboundedWheelTrigger(false);
}

} // namespace

TEST(BackupStore, RestoresIntoAnEmptyDataDirectoryAndBacksUpTheSameBytes)
{
    Installation original;
    furnish(original);
    const QByteArray first = original.backupBytes();
    ASSERT_FALSE(first.isEmpty());

    Installation fresh;
    ASSERT_EQ(fresh.restore(first), std::nullopt);
    EXPECT_EQ(fresh.store->appProfileBindings(), original.store->appProfileBindings());
    EXPECT_EQ(fresh.store->globalStickyNotes(), original.store->globalStickyNotes());
    EXPECT_EQ(fresh.store->defaultConfiguration(), original.store->defaultConfiguration());
    EXPECT_EQ(fresh.wake->settings(), original.wake->settings());
    for (const AppProfileBinding &b : original.store->appProfileBindings())
        EXPECT_EQ(fresh.store->configuration(ProfileSelection::app(b.id)),
                  original.store->configuration(ProfileSelection::app(b.id)));
    EXPECT_EQ(fresh.backupBytes(), first);

    // What is on disk gives the same backup after a restart.
    fresh.start();
    EXPECT_EQ(fresh.backupBytes(), first);
    EXPECT_EQ(fresh.store->persistenceMessage(), QString());
}

TEST(BackupStore, AnnouncesTheRestoreAfterWritingAndSelectsTheGlobalProfile)
{
    Installation original;
    furnish(original);
    const QByteArray bytes = original.backupBytes();

    Installation target;
    target.store->setSettingsWheelProfileSelection(ProfileSelection::app(QUuid::createUuid()));
    QStringList order;
    QObject::connect(target.store.get(), &ConfigStore::wheelConfigurationDidChange, [&] {
        order << QStringLiteral("wheelConfigurationDidChange");
        EXPECT_EQ(target.store->appProfileBindings().size(), 2) << "published before the notification";
    });
    QObject::connect(target.store.get(), &ConfigStore::kestavonFullBackupDidRestore,
                     [&] { order << QStringLiteral("kestavonFullBackupDidRestore"); });
    QObject::connect(target.wake.get(), &WakeSettingsStore::wakeSettingsDidChange,
                     [&] { order << QStringLiteral("wakeSettingsDidChange"); });
    const quint64 generation = target.store->restoreGeneration();
    ASSERT_EQ(target.restore(bytes), std::nullopt);
    EXPECT_EQ(order, (QStringList{QStringLiteral("wakeSettingsDidChange"), QStringLiteral("wheelConfigurationDidChange"),
                                  QStringLiteral("kestavonFullBackupDidRestore")}));
    EXPECT_EQ(target.store->settingsWheelProfileSelection(), ProfileSelection::defaultProfile());
    EXPECT_EQ(target.store->restoreGeneration(), generation + 1);
}

TEST(BackupStore, MakingABackupNeedsEveryProfile)
{
    Installation in;
    furnish(in);
    const AppProfileBinding gone = in.store->appProfileBindings().at(1);
    // (A missing file with a backup copy would be recovered on the way: remove both.)
    QFile::remove(in.store->profileURL(gone.id));
    QFile::remove(AtomicFileStore::backupPath(in.store->profileURL(gone.id)));
    const auto before = filesBelow(in.dataDir());
    const auto backup = in.store->makeFullBackup(*in.wake);
    ASSERT_FALSE(backup.ok());
    EXPECT_EQ(backup.error().description(), QStringLiteral("无法读取「终端」的应用配置，未生成不完整备份。"));
    EXPECT_EQ(filesBelow(in.dataDir()), before);

    // Without application profiles the list is simply empty.
    Installation bare;
    const auto empty = bare.store->makeFullBackup(*bare.wake);
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(empty.value().appProfiles.isEmpty());
}

TEST(BackupStore, RejectsInconsistentBackupsBeforeWritingAnything)
{
    Installation original;
    furnish(original);
    const KestavonFullBackup good = original.store->makeFullBackup(*original.wake).value();

    KestavonFullBackup sameId = good;
    sameId.appProfiles[1].binding.id = sameId.appProfiles[0].binding.id;
    KestavonFullBackup sameBundle = good;
    sameBundle.appProfiles[1].binding.bundleIdentifier = sameBundle.appProfiles[0].binding.bundleIdentifier;
    KestavonFullBackup newer = good;
    newer.version = 3;
    const struct
    {
        const char *what;
        KestavonFullBackup backup;
        QString description;
    } rows[] = {
        {"same id", sameId, QStringLiteral("无法识别的 Kestavon 本机配置备份。")},
        {"same bundle", sameBundle, QStringLiteral("无法识别的 Kestavon 本机配置备份。")},
        {"newer", newer, QStringLiteral("不支持的本机配置备份版本：3。")},
    };
    for (const auto &row : rows) {
        Installation target;
        furnish(target);
        const auto disk = filesBelow(target.dataDir());
        const AppConfiguration memory = target.store->defaultConfiguration();
        QSignalSpy changed(target.store.get(), &ConfigStore::wheelConfigurationDidChange);
        const auto error = target.store->restoreFullBackup(row.backup, *target.wake);
        ASSERT_TRUE(error.has_value()) << row.what;
        EXPECT_EQ(error->description(), row.description) << row.what;
        EXPECT_EQ(filesBelow(target.dataDir()), disk) << row.what;
        EXPECT_EQ(target.store->defaultConfiguration(), memory) << row.what;
        EXPECT_EQ(changed.count(), 0) << row.what;
    }
}

TEST(BackupStore, KeepsNotesOutOfConfigurationFilesAndNormalisesWakeSettings)
{
    Installation original;
    const KestavonFullBackup base = original.store->makeFullBackup(*original.wake).value();
    KestavonFullBackup backup = base;
    const ActionItem strayNote = note(QStringLiteral("旧"), QStringLiteral("在配置里"));
    backup.defaultProfile.actions.append(strayNote);
    ActionItem notANote = backup.defaultProfile.actions.first();
    backup.globalStickyNotes.append(notANote);
    backup.wakeSettings.trackpadWakeEnabled = false;
    backup.wakeSettings.mouseWakeEnabled = false;
    backup.wakeSettings.modifierMask = 0;

    Installation target;
    ASSERT_EQ(target.store->restoreFullBackup(backup, *target.wake), std::nullopt);
    EXPECT_FALSE(readFile(target.store->configURL()).contains("在配置里"));
    EXPECT_EQ(target.store->globalStickyNotes(), base.globalStickyNotes);
    EXPECT_TRUE(target.wake->settings().mouseWakeEnabled);
    EXPECT_FALSE(target.wake->settings().trackpadWakeEnabled);

    backup.wakeSettings.trackpadWakeEnabled = true;
    ASSERT_EQ(target.store->restoreFullBackup(backup, *target.wake), std::nullopt);
    EXPECT_EQ(target.wake->settings().modifierMask, 0x60000u);
    EXPECT_FALSE(target.wake->settings().mouseWakeEnabled);
    const auto onDisk = WheelWakeSettings::decode(readFile(target.wake->settingsURL()));
    ASSERT_TRUE(onDisk.ok());
    EXPECT_EQ(onDisk.value(), target.wake->settings());
}

// After a restore the data folder holds what the backup holds: a profile the backup does
// not know keeps its last content as a backup copy only, an older leftover copy goes, and
// nothing of them comes back, at the next start or in a profile added later.
TEST(BackupStore, AfterARestoreTheProfilesFolderHoldsTheBackupsProfilesOnly)
{
    Installation original;
    furnish(original);
    const QByteArray twoProfiles = original.backupBytes();
    QStringList restored;
    for (const AppProfileBinding &b : original.store->appProfileBindings())
        restored << JsonFields::uuidText(b.id) + ".json";

    Installation target;
    QMap<QString, QByteArray> lastContent;
    for (int i = 0; i < 5; ++i) {
        const QUuid id = *target.store->addAppProfile(QStringLiteral("org.example.app%1").arg(i),
                                                      QStringLiteral("应用 %1").arg(i));
        AppConfiguration c = target.store->configuration(ProfileSelection::app(id));
        c.renamePreset(c.activeWheelPresetID, QStringLiteral("旧配置 %1").arg(i));
        ASSERT_TRUE(target.store->saveConfiguration(c, ProfileSelection::app(id)).isNull());
        lastContent.insert(JsonFields::uuidText(id) + ".json", readFile(target.store->profileURL(id)));
    }
    // A backup copy left by a profile deleted long ago, and a file of the user's.
    const QString leftover = JsonFields::uuidText(QUuid::createUuid()) + ".json.backup";
    const QString profiles = target.store->profilesDirectory() + "/";
    QFile left(profiles + leftover), users(profiles + "读我.txt");
    ASSERT_TRUE(left.open(QIODevice::WriteOnly) && left.write("{}") == 2 && users.open(QIODevice::WriteOnly));
    left.close();
    users.close();

    // Every profile taken aside has a backup copy from its earlier save, which stays; one
    // of them already has a second copy, which stays too.
    QMap<QString, QByteArray> earlierCopies;
    for (auto it = lastContent.constBegin(); it != lastContent.constEnd(); ++it)
        earlierCopies.insert(it.key() + ".backup", readFile(profiles + it.key() + ".backup"));
    const QString secondCopy = lastContent.firstKey() + ".backup-2";
    QFile second(profiles + secondCopy);
    ASSERT_TRUE(second.open(QIODevice::WriteOnly) && second.write("{\"第二份\": 1}") > 0);
    second.close();
    earlierCopies.insert(secondCopy, readFile(profiles + secondCopy));

    ASSERT_EQ(target.restore(twoProfiles), std::nullopt);
    QStringList primaries = QDir(profiles).entryList({"*.json"}, QDir::Files | QDir::Hidden);
    primaries.sort();
    restored.sort();
    EXPECT_EQ(primaries, restored) << primaries.join(" ").toStdString();
    for (auto it = earlierCopies.constBegin(); it != earlierCopies.constEnd(); ++it)
        EXPECT_EQ(readFile(profiles + it.key()), it.value()) << qPrintable(it.key()) << ": an earlier copy stays";
    for (auto it = lastContent.constBegin(); it != lastContent.constEnd(); ++it) {
        const QString keptAs = it.key() + (it.key() == lastContent.firstKey() ? ".backup-3" : ".backup-2");
        EXPECT_EQ(readFile(profiles + keptAs), it.value()) << qPrintable(keptAs) << ": what the restore took aside";
    }
    EXPECT_TRUE(QFile::exists(profiles + leftover)) << "the copy a deleted profile left stays";
    EXPECT_TRUE(QFile::exists(profiles + "读我.txt"));
    EXPECT_TRUE(QDir(profiles).entryList({".*batch*", ".*tmp*"}, QDir::Files | QDir::Hidden).isEmpty());

    target.start();
    EXPECT_EQ(target.store->appProfileBindings(), original.store->appProfileBindings());
    EXPECT_EQ(target.store->persistenceMessage(), QString());
    const QUuid added = *target.store->addAppProfile(QStringLiteral("org.example.later"), QStringLiteral("后来的"));
    EXPECT_EQ(target.store->configuration(ProfileSelection::app(added)).wheelPresets.first().name,
              QStringLiteral("默认"));

    // Restoring a backup without profiles takes the rest aside the same way; every copy
    // taken aside before stays.
    Installation empty;
    const auto copiesBefore = filesBelow(profiles);
    ASSERT_EQ(target.restore(empty.backupBytes()), std::nullopt);
    EXPECT_TRUE(QDir(profiles).entryList({"*.json"}, QDir::Files | QDir::Hidden).isEmpty());
    const auto copiesAfter = filesBelow(profiles);
    for (auto it = copiesBefore.constBegin(); it != copiesBefore.constEnd(); ++it) {
        if (!it.key().endsWith(".json")) {
            EXPECT_EQ(copiesAfter.value(it.key()), it.value()) << qPrintable(it.key());
        }
    }
    for (const QString &file : restored)
        EXPECT_EQ(copiesAfter.value(file + ".backup"), copiesBefore.value(file)) << qPrintable(file);
}

TEST(BackupStore, AFailedWritePutsEveryFileAndItsBackupCopyBack)
{
    Installation original;
    furnish(original);
    const QByteArray bytes = original.backupBytes();

    // The third write of the batch ("sticky-notes.json") fails when it replaces the file.
    for (const bool rollbackFails : {false, true}) {
        Installation target;
        furnish(target);
        const QString notesPath = target.store->stickyNotesURL();
        const QString configPath = target.store->configURL();
        const auto disk = filesBelow(target.dataDir());
        const AppConfiguration memory = target.store->defaultConfiguration();
        const auto bindings = target.store->appProfileBindings();
        const auto wake = target.wake->settings();
        bool failed = false;
        target.files.setFaultInjector([&](AtomicFileStore::Step step, const QString &path) -> std::optional<FileError> {
            if (step == AtomicFileStore::Step::rename && path == notesPath && !failed) {
                failed = true;
                return FileError::withReason(FileError::Operation::replace, path, QStringLiteral("磁盘已满"));
            }
            if (rollbackFails && failed && step == AtomicFileStore::Step::rename && path == configPath)
                return FileError::withReason(FileError::Operation::replace, path, QStringLiteral("只读"));
            return std::nullopt;
        });
        QSignalSpy changed(target.store.get(), &ConfigStore::wheelConfigurationDidChange);
        QSignalSpy restored(target.store.get(), &ConfigStore::kestavonFullBackupDidRestore);
        const auto error = target.restore(bytes);
        target.files.setFaultInjector({});
        ASSERT_TRUE(error.has_value());
        ASSERT_TRUE(error->isFileError());
        EXPECT_TRUE(failed);
        if (rollbackFails) {
            EXPECT_EQ(error->fileError().kind(), AtomicFileStoreError::Kind::batchRecoveryFailed);
            EXPECT_TRUE(error->description().startsWith(QStringLiteral("恢复完整配置备份失败：写入失败：")))
                << error->description().toStdString();
        } else {
            EXPECT_EQ(error->fileError().kind(), AtomicFileStoreError::Kind::writeFailed);
            EXPECT_TRUE(error->description().contains(QStringLiteral("磁盘已满"))) << error->description().toStdString();
            EXPECT_EQ(filesBelow(target.dataDir()), disk) << "every file and backup copy as before";
        }
        EXPECT_EQ(target.store->defaultConfiguration(), memory);
        EXPECT_EQ(target.store->appProfileBindings(), bindings);
        EXPECT_EQ(target.wake->settings(), wake);
        EXPECT_EQ(changed.count(), 0);
        EXPECT_EQ(restored.count(), 0);
    }
}

namespace {

using kvtest::ManualTimer;

} // namespace

TEST(BackupStore, APendingDraftSaveNeverOverwritesARestore)
{
    Installation original;
    furnish(original);
    const QByteArray bytes = original.backupBytes();

    Installation target;
    std::function<void()> due;
    auto persistence =
        makeSettingsDraftPersistence(*target.store, [&due] { return std::make_unique<ManualTimer>(&due); });
    AppConfiguration stale = target.store->configuration(ProfileSelection::defaultProfile());
    stale.renamePreset(stale.activeWheelPresetID, QStringLiteral("编辑中"));

    // 1. An edit waiting for its save when the restore happens is dropped.
    persistence->schedule(SettingsDraftSaveRequest::make(*target.store, stale, ProfileSelection::defaultProfile()));
    const SettingsDraftSaveRequest madeBefore =
        SettingsDraftSaveRequest::make(*target.store, stale, ProfileSelection::defaultProfile());
    ASSERT_EQ(target.restore(bytes), std::nullopt);
    const QByteArray restoredConfig = readFile(target.store->configURL());
    EXPECT_FALSE(persistence->pendingValue().has_value());
    if (due)
        due();
    persistence->flushNow();

    // 2. A request made before the restore that arrives after it (for example through a
    //    queued notification) is dropped when it comes due.
    persistence->schedule(madeBefore);
    ASSERT_TRUE(due);
    due();
    EXPECT_EQ(readFile(target.store->configURL()), restoredConfig);
    EXPECT_FALSE(target.store->defaultConfiguration().activeWheelPreset().name == QStringLiteral("编辑中"));

    // 3. Edits made after the restore are saved as usual.
    AppConfiguration fresh = target.store->configuration(ProfileSelection::defaultProfile());
    fresh.renamePreset(fresh.activeWheelPresetID, QStringLiteral("恢复后"));
    persistence->schedule(SettingsDraftSaveRequest::make(*target.store, fresh, ProfileSelection::defaultProfile()));
    ASSERT_TRUE(due);
    due();
    EXPECT_EQ(target.store->defaultConfiguration().activeWheelPreset().name, QStringLiteral("恢复后"));
    EXPECT_TRUE(readFile(target.store->configURL()).contains("恢复后"));
}

namespace {

// Holds the restore's thread at the first file-system step whose path holds `suffix`,
// until the test lets it go; then counts the files written or flushed after that. Its
// state is shared with the hook, and going away lets a held thread go, so that a test
// that fails while the thread is held ends instead of hanging (declare it after the
// Installation, so that it goes first).
struct Pause
{
    struct State
    {
        QSemaphore reached;
        QSemaphore release;
        std::atomic<bool> armed{true};
        std::atomic<bool> released{false};
        std::atomic<int> writtenAfterRelease{0};
    };
    std::shared_ptr<State> state = std::make_shared<State>();
    QSemaphore &reached = state->reached;

    ~Pause() { letGo(); }
    void letGo()
    {
        state->armed = false;
        if (!state->released.exchange(true))
            state->release.release();
    }
    int writtenAfterRelease() const { return state->writtenAfterRelease; }

    void install(AtomicFileStore &files, AtomicFileStore::Step step, const QString &suffix)
    {
        files.setFaultInjector([state = state, step, suffix](AtomicFileStore::Step s,
                                                              const QString &path) -> std::optional<FileError> {
            if (s == step && path.contains(suffix) && state->armed.exchange(false)) {
                state->reached.release();
                state->release.acquire();
            } else if (state->released && !path.contains(AtomicBatchJournal::quitName())
                       && (s == AtomicFileStore::Step::writeTemporary || s == AtomicFileStore::Step::sync)) {
                ++state->writtenAfterRelease;
            }
            return std::nullopt;
        });
    }
};

// Many profiles, so that the writing has many steps.
QByteArray backupOfManyProfiles(int count)
{
    Installation source;
    QList<KestavonBackupAppProfile> profiles;
    for (int i = 0; i < count; ++i) {
        AppConfiguration c = ConfigStore::newDefaultConfiguration();
        c.renamePreset(c.activeWheelPresetID, QStringLiteral("备份 %1").arg(i));
        profiles.append({AppProfileBinding{JsonFields::newUUID(), QStringLiteral("org.example.b%1").arg(i),
                                           QStringLiteral("备份应用 %1").arg(i), true},
                         ConfigStore::normalizedConfiguration(c)});
    }
    return KestavonFullBackup::encodeJSON(KestavonFullBackup(source.store->defaultConfiguration(), profiles,
                                                             source.store->globalStickyNotes(),
                                                             source.wake->settings()));
}

} // namespace

// The restore from a file's bytes runs on a thread of its own: the caller's thread goes on
// while the files are written, tells the progress, and ends in the same state as the
// restore that holds the caller up.
TEST(BackupStore, ARestoreInTheBackgroundTellsItsProgressAndEndsAsTheDirectOne)
{
    Installation original;
    furnish(original);
    const QByteArray bytes = original.backupBytes();

    Installation target;
    QSignalSpy progress(target.store.get(), &ConfigStore::fullBackupRestoreProgress);
    QSignalSpy finished(target.store.get(), &ConfigStore::fullBackupRestoreFinished);
    QSignalSpy restored(target.store.get(), &ConfigStore::kestavonFullBackupDidRestore);
    ASSERT_TRUE(target.store->startFullBackupRestore(bytes, *target.wake));
    EXPECT_TRUE(target.store->isRestoringFullBackup());
    EXPECT_FALSE(target.store->startFullBackupRestore(bytes, *target.wake)) << "one at a time";
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 1; }, 60000));
    EXPECT_TRUE(finished.at(0).at(0).toString().isNull()) << finished.at(0).at(0).toString().toStdString();
    EXPECT_EQ(restored.count(), 1);
    EXPECT_FALSE(target.store->isRestoringFullBackup());
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last().at(0), progress.last().at(1)) << "the last progress is the whole";
    EXPECT_EQ(target.backupBytes(), bytes);

    // A file that is not a backup ends it with the same text as before, nothing written.
    const auto disk = filesBelow(target.dataDir());
    ASSERT_TRUE(target.store->startFullBackupRestore("{\"version\": 1}", *target.wake));
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 2; }, 60000));
    EXPECT_EQ(finished.at(1).at(0).toString(), QStringLiteral("无法识别的 Kestavon 本机配置备份。"));
    EXPECT_EQ(filesBelow(target.dataDir()), disk);

    // The backup file can be read on the restore's thread too, so that the caller's thread
    // does not wait for a large file; one that cannot be read ends the restore with the
    // reader's own text, nothing written.
    std::atomic<bool> readOnAnotherThread{false};
    ASSERT_TRUE(target.store->startFullBackupRestore(
        [&]() -> Result<QByteArray, QString> {
            readOnAnotherThread = QThread::currentThread() != QCoreApplication::instance()->thread();
            return bytes;
        },
        *target.wake));
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 3; }, 60000));
    EXPECT_TRUE(finished.at(2).at(0).toString().isNull()) << finished.at(2).at(0).toString().toStdString();
    EXPECT_TRUE(readOnAnotherThread);
    const QString unreadable = QStringLiteral("无法读取文件“备份.json”：不是普通文件");
    const auto before = filesBelow(target.dataDir());
    ASSERT_TRUE(target.store->startFullBackupRestore([&]() -> Result<QByteArray, QString> { return unreadable; },
                                                     *target.wake));
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 4; }, 60000));
    EXPECT_EQ(finished.at(3).at(0).toString(), unreadable);
    EXPECT_EQ(filesBelow(target.dataDir()), before);
    EXPECT_FALSE(target.store->isRestoringFullBackup());
}

// While the files are being written nothing else touches the data folder: a save fails and
// says why, a profile read repairs nothing; once the restore is over, saves work again.
TEST(BackupStore, WhileARestoreWritesNothingElseWritesTheDataFolder)
{
    const QByteArray bytes = backupOfManyProfiles(40);
    Installation target;
    furnish(target);
    const QUuid firefox = target.store->appProfileBindings().first().id;
    Pause pause;
    pause.install(target.files, AtomicFileStore::Step::rename, QStringLiteral("/config.json"));
    QSignalSpy finished(target.store.get(), &ConfigStore::fullBackupRestoreFinished);
    ASSERT_TRUE(target.store->startFullBackupRestore(bytes, *target.wake));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pause.reached.tryAcquire(); }, 60000));

    const auto during = filesBelow(target.dataDir());
    AppConfiguration c = target.store->configuration(ProfileSelection::defaultProfile());
    c.renamePreset(c.activeWheelPresetID, QStringLiteral("恢复中的编辑"));
    const QString failure = target.store->saveConfiguration(c, ProfileSelection::defaultProfile());
    EXPECT_EQ(failure, QStringLiteral("保存 config.json 失败：正在恢复本机配置，恢复结束前不能保存。"));
    EXPECT_EQ(target.store->persistenceMessage(), failure);
    const StickyNoteSaveResult note =
        target.store->updateStickyNote(target.store->globalStickyNotes().first().id, {}, QStringLiteral("x"));
    EXPECT_EQ(note.status, StickyNoteSaveResult::Status::writeFailed);
    EXPECT_EQ(note.message, QStringLiteral("保存 sticky-notes.json 失败：正在恢复本机配置，恢复结束前不能保存。"));
    target.wake->setUnboundedWheelTrigger(!target.wake->settings().unboundedWheelTrigger);
    target.store->deleteAppProfile(firefox);
    EXPECT_EQ(target.store->configuration(ProfileSelection::app(firefox)).actions.isEmpty(), false);
    EXPECT_EQ(filesBelow(target.dataDir()), during) << "nothing written while the restore runs";

    pause.letGo();
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 1; }, 60000));
    EXPECT_TRUE(finished.at(0).at(0).toString().isNull());
    target.files.setFaultInjector({});
    EXPECT_EQ(target.store->appProfileBindings().size(), 40);
    AppConfiguration after = target.store->configuration(ProfileSelection::defaultProfile());
    after.renamePreset(after.activeWheelPresetID, QStringLiteral("恢复后的编辑"));
    EXPECT_TRUE(target.store->saveConfiguration(after, ProfileSelection::defaultProfile()).isNull());
    EXPECT_TRUE(readFile(target.store->configURL()).contains("恢复后的编辑"));
}

// The program ends while a restore runs. One still preparing has written nothing: it ends
// at once, and saves work again straight away, while the end still waits for its thread.
// One that writes stops at its next file (also while it flushes them) and puts every file
// back, so that the folder is wholly old; one whose files were all in place when the end
// came is taken into memory first, so that what is saved at the end cannot mix the two.
TEST(BackupStore, AbandoningARestoreLeavesTheFolderWhollyOldOrWhollyNew)
{
    const QByteArray bytes = backupOfManyProfiles(40);
    const struct
    {
        const char *what;
        AtomicFileStore::Step step;
        const char *suffix;
        bool endsAtOnce;
        bool restored;
    } rows[] = {
        {"while preparing", AtomicFileStore::Step::list, "/profiles", true, false},
        {"while writing", AtomicFileStore::Step::writeTemporary, ".json.tmp-", false, false},
        {"while flushing", AtomicFileStore::Step::sync, ".json.tmp-", false, false},
        {"while renaming", AtomicFileStore::Step::rename, "/sticky-notes.json", false, false},
        {"after taking effect", AtomicFileStore::Step::remove, ".kestavon-batch.done", false, true},
    };
    for (const auto &row : rows) {
        Installation target;
        furnish(target);
        const auto before = filesBelow(target.dataDir());
        const auto bindings = target.store->appProfileBindings();
        Pause pause;
        pause.install(target.files, row.step, QString::fromLatin1(row.suffix));
        QSignalSpy finished(target.store.get(), &ConfigStore::fullBackupRestoreFinished);
        ASSERT_TRUE(target.store->startFullBackupRestore(bytes, *target.wake)) << row.what;
        ASSERT_TRUE(QTest::qWaitFor([&] { return pause.reached.tryAcquire(); }, 60000)) << row.what;
        // The end comes: the thread is told to stop, and let go.
        target.store->abandonFullBackupRestore(QDeadlineTimer(0));
        if (row.endsAtOnce) {
            EXPECT_FALSE(target.store->isRestoringFullBackup()) << row.what << ": nothing written yet";
            ASSERT_EQ(finished.count(), 1) << row.what;
            EXPECT_FALSE(finished.at(0).at(0).toString().isNull()) << row.what;
            EXPECT_TRUE(target.store->hasRestoreThread()) << row.what << ": its thread is still held";
            EXPECT_EQ(target.store->updateStickyNote(target.store->globalStickyNotes().first().id, {},
                                                     QStringLiteral("结束时保存")).status,
                      StickyNoteSaveResult::Status::saved)
                << row.what << ": saves work at once";
        } else {
            EXPECT_TRUE(target.store->isRestoringFullBackup()) << row.what << ": still writing";
        }
        pause.letGo();
        target.store->abandonFullBackupRestore(QDeadlineTimer(60000));
        EXPECT_FALSE(target.store->isRestoringFullBackup()) << row.what;
        EXPECT_FALSE(target.store->hasRestoreThread()) << row.what << ": the end waited for the thread";
        EXPECT_EQ(pause.writtenAfterRelease(), 0) << row.what << ": no file written or flushed once told to stop";
        ASSERT_EQ(finished.count(), 1) << row.what;
        EXPECT_EQ(finished.at(0).at(0).toString().isNull(), row.restored) << row.what;
        target.files.setFaultInjector({});
        if (row.restored) {
            EXPECT_EQ(target.store->appProfileBindings().size(), 40) << row.what;
        } else if (!row.endsAtOnce) {
            EXPECT_EQ(snapshotBesideQuitNote(target.dataDir()), before) << row.what;
        }
        if (!row.restored) {
            EXPECT_EQ(target.store->appProfileBindings(), bindings) << row.what;
        }
        // What the end saves now goes over a consistent folder.
        EXPECT_TRUE(target.store
                        ->updateStickyNote(target.store->globalStickyNotes().first().id, {}, QStringLiteral("结束时保存"))
                        .isSaved())
            << row.what;
        target.start();
        EXPECT_EQ(target.store->appProfileBindings().size(), row.restored ? 40 : bindings.size()) << row.what;
        EXPECT_EQ(target.store->globalStickyNotes().first().content, QStringLiteral("结束时保存")) << row.what;
    }
}

// The end of the program lets the data folder's lock go last. While a restore's writing
// thread that the end could not wait for still renames files, the lock file stays (held
// until the process is gone; the next start takes it over and puts the batch back), so
// that no other program starts writing into the folder meanwhile. Once the end has waited
// for the thread, the lock file goes.
TEST(BackupStore, TheLockFileStaysWhileARestoreTheEndCouldNotWaitForStillWrites)
{
    const QByteArray bytes = backupOfManyProfiles(5);
    for (const bool waited : {false, true}) {
        SCOPED_TRACE(waited ? "the end waited" : "the end could not wait");
        std::unique_ptr<DataFolderClaim> claim;
        Installation target;
        furnish(target);
        std::function<void()> retry;
        claim = std::make_unique<DataFolderClaim>(std::make_unique<DataFolderLock>(target.dataDir()),
                                                  [&retry] { return std::make_unique<kvtest::ManualTimer>(&retry); });
        ASSERT_EQ(claim->claim(), DataFolderLock::Outcome::taken);
        target.wake.reset();
        target.store = std::make_unique<ConfigStore>(target.paths, &target.files, nullptr, claim.get());
        target.wake = std::make_unique<WakeSettingsStore>(target.paths, target.store.get(), &target.files);
        Pause pause;
        pause.install(target.files, AtomicFileStore::Step::rename, QStringLiteral("/sticky-notes.json"));
        ASSERT_TRUE(target.store->startFullBackupRestore(bytes, *target.wake));
        ASSERT_TRUE(QTest::qWaitFor([&] { return pause.reached.tryAcquire(); }, 60000));
        target.store->abandonFullBackupRestore(QDeadlineTimer(0));
        if (waited) {
            pause.letGo();
            target.store->abandonFullBackupRestore(QDeadlineTimer(60000));
        }
        claim->release();
        EXPECT_EQ(QFile::exists(target.dataDir() + "/.kestavon.lock"), !waited);
        pause.letGo();
        target.store->abandonFullBackupRestore(QDeadlineTimer(60000));
    }
}

// A restore abandoned while it prepares leaves nothing behind: the late end of its thread
// is taken in quietly, and the next restore runs as usual.
TEST(BackupStore, ARestoreEndedWhilePreparingLeavesNoThreadBehind)
{
    const QByteArray bytes = backupOfManyProfiles(40);
    Installation target;
    furnish(target);
    Pause pause;
    pause.install(target.files, AtomicFileStore::Step::list, QStringLiteral("/profiles"));
    QSignalSpy finished(target.store.get(), &ConfigStore::fullBackupRestoreFinished);
    ASSERT_TRUE(target.store->startFullBackupRestore(bytes, *target.wake));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pause.reached.tryAcquire(); }, 60000));
    target.store->abandonFullBackupRestore(QDeadlineTimer(0));
    ASSERT_FALSE(target.store->isRestoringFullBackup());
    pause.letGo();
    // Its "finished" comes later, and tidies the thread away without a word.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !target.store->hasRestoreThread(); }, 60000));
    EXPECT_EQ(finished.count(), 1);
    target.files.setFaultInjector({});
    ASSERT_TRUE(target.store->startFullBackupRestore(bytes, *target.wake));
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 2; }, 60000));
    EXPECT_TRUE(finished.at(1).at(0).toString().isNull()) << finished.at(1).at(0).toString().toStdString();
    EXPECT_EQ(target.store->appProfileBindings().size(), 40);
}

// While a restore runs, the list of profiles does not change in memory either: a restore
// that is then stopped leaves the list and the files as they were, with nothing named
// that is not there and nothing there that is not named.
TEST(BackupStore, WhileARestoreRunsTheListOfProfilesStaysAsOnDisk)
{
    const QByteArray bytes = backupOfManyProfiles(40);
    Installation target;
    furnish(target);
    const auto bindings = target.store->appProfileBindings();
    const auto before = filesBelow(target.dataDir());
    {
        Pause pause;
        pause.install(target.files, AtomicFileStore::Step::rename, QStringLiteral("/sticky-notes.json"));
        QSignalSpy told(target.store.get(), &ConfigStore::appProfileBindingsChanged);
        ASSERT_TRUE(target.store->startFullBackupRestore(bytes, *target.wake));
        ASSERT_TRUE(QTest::qWaitFor([&] { return pause.reached.tryAcquire(); }, 60000));

        const QString refused = QStringLiteral("保存 app-profiles.json 失败：正在恢复本机配置，恢复结束前不能保存。");
        target.store->deleteAppProfile(bindings.first().id);
        EXPECT_EQ(target.store->appProfileBindings(), bindings);
        EXPECT_EQ(target.store->persistenceMessage(), refused);
        target.store->setProfileConfigEnabled(ProfileSelection::app(bindings.last().id), !bindings.last().configEnabled);
        EXPECT_EQ(target.store->appProfileBindings(), bindings);
        EXPECT_EQ(target.store->addAppProfile(QStringLiteral("org.example.new"), QStringLiteral("新应用")), std::nullopt);
        EXPECT_EQ(target.store->appProfileBindings(), bindings);
        // The column is told again, so a switch the user flipped shows the state that holds.
        EXPECT_EQ(told.count(), 3);

        // The program ends before the restore takes effect.
        target.store->abandonFullBackupRestore(QDeadlineTimer(0));
        pause.letGo();
        target.store->abandonFullBackupRestore(QDeadlineTimer(60000));
        ASSERT_FALSE(target.store->isRestoringFullBackup());
        target.files.setFaultInjector({});
    }
    EXPECT_EQ(target.store->appProfileBindings(), bindings);
    EXPECT_EQ(snapshotBesideQuitNote(target.dataDir()), before);
    target.start();
    EXPECT_EQ(target.store->appProfileBindings(), bindings);
    for (const AppProfileBinding &b : bindings)
        EXPECT_TRUE(QFile::exists(target.store->profileURL(b.id))) << qPrintable(b.displayName);
}

namespace {

// A program that restores the backup file args[1] over the data folder below args[0] and
// ends while the restore's thread is in the middle of its renames: with "quit" as the
// program's quit does (the restore told to stop, the end not waiting for it; the thread
// dies with the process), with "kill" at once; with "killWriting" it is killed before any
// rename, some of the temporaries written (app-profiles.json's among them), some not.
int restoreThenEnd(int argc, char **argv, const QStringList &args)
{
    QCoreApplication app(argc, argv);
    const KestavonPaths paths(args.value(0));
    QFile file(args.value(1));
    if (!file.open(QIODevice::ReadOnly))
        return 3;
    AtomicFileStore files;
    ConfigStore store(paths, &files);
    WakeSettingsStore wake(paths, &store, &files);
    std::atomic<bool> reached{false};
    const bool whileWriting = args.value(2) == QLatin1String("killWriting");
    files.setFaultInjector([&reached, whileWriting](AtomicFileStore::Step s, const QString &path) -> std::optional<FileError> {
        if (whileWriting && s == AtomicFileStore::Step::writeTemporary && path.contains(QLatin1String("/.sticky-notes.json")))
            ::kill(::getpid(), SIGKILL);
        if (s == AtomicFileStore::Step::rename && path.endsWith(QLatin1String("/sticky-notes.json"))) {
            reached = true;
            QSemaphore().acquire(); // held here until the process ends
        }
        return std::nullopt;
    });
    if (!store.startFullBackupRestore(file.readAll(), wake))
        return 4;
    if (!QTest::qWaitFor([&reached] { return reached.load(); }, 60000))
        return 5;
    if (args.value(2) == QLatin1String("quit")) {
        store.abandonFullBackupRestore(QDeadlineTimer(0));
        ::_exit(0);
    }
    ::kill(::getpid(), SIGKILL);
    return 6;
}

KV_TEST_HELPER(restore_then_end, restoreThenEnd);

} // namespace

// The start after a restore that the end of the program cut short puts the folder back as
// it was, and says how the restore ended: stopped by a quit, or cut by a crash.
TEST(BackupStore, TheStartAfterARestoreCutShortTellsAQuitFromACrash)
{
    const QByteArray bytes = backupOfManyProfiles(40);
    const struct
    {
        const char *how;
        // The folder was copied before the start (`cp -a`: every file a new inode, as a
        // move to another disk, a sync or a backup tool gives).
        bool copied;
        QString told;
    } rows[] = {
        {"quit", false, QStringLiteral("上次恢复完整配置备份时程序退出，恢复已停止，配置已保持恢复前的内容。")},
        {"kill", false, QStringLiteral("上次恢复完整配置备份时程序意外退出，配置已保持恢复前的内容。")},
        {"quit", true, QStringLiteral("上次恢复完整配置备份时程序退出，恢复已停止，配置已保持恢复前的内容。")},
        {"kill", true, QStringLiteral("上次恢复完整配置备份时程序意外退出，配置已保持恢复前的内容。")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.how) + (row.copied ? ", folder copied" : ""));
        Installation target;
        furnish(target);
        const auto bindings = target.store->appProfileBindings();
        target.store.reset();
        target.wake.reset();
        const auto before = filesBelow(target.dataDir());
        const QString backupFile = target.base.path() + QStringLiteral("/backup.json");
        {
            QFile out(backupFile);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            ASSERT_EQ(out.write(bytes), bytes.size());
        }
        QProcess program;
        program.start(kvtest::helperProgram(),
                      kvtest::helperArguments(QStringLiteral("restore_then_end"),
                                              {target.base.path(), backupFile, QLatin1String(row.how)}));
        ASSERT_TRUE(program.waitForFinished(120000));
        ASSERT_EQ(program.exitStatus() == QProcess::NormalExit, QByteArray(row.how) == "quit")
            << program.exitCode() << program.readAllStandardError().toStdString();
        ASSERT_TRUE(QFile::exists(target.dataDir() + QStringLiteral("/.kestavon-batch.journal")))
            << "the restore was cut short while it wrote";

        Installation copy;
        Installation &started = row.copied ? copy : target;
        if (row.copied) {
            copy.store.reset();
            copy.wake.reset();
            const QString into = copy.dataDir(); // made again when asked for
            ASSERT_TRUE(QDir(into).removeRecursively() && QDir().mkpath(into));
            ASSERT_EQ(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), target.dataDir() + "/.", into}), 0);
        }
        started.start();
        EXPECT_EQ(started.store->startUpMessages(), QStringList{row.told});
        EXPECT_EQ(started.store->appProfileBindings(), bindings);
        EXPECT_EQ(filesBelow(started.dataDir()), before) << "every file as before, no temporary left";
    }
}

// A restore killed while it wrote its temporaries, after which a sync tool rewrote every
// file (the same bytes, new inodes) but left one of them empty: the next start mixes
// nothing of the backup with the files from before. The file is kept aside and starts from
// its backup copy (or afresh); no binding is left without its profile file, no profile
// file that no binding names stays; the words name the file, say what the folder holds,
// and that restoring the same backup again brings it back whole, which it does.
TEST(BackupStore, ARestoreCutShortWhoseFileAToolEmptiedKeepsOneGenerationTogether)
{
    const QByteArray bytes = backupOfManyProfiles(40);
    const struct
    {
        const char *file;
        bool backupCopyRemoved; // its ".backup" removed too
        bool emptied;           // else removed
        QStringList told;       // besides the start's first text
    } rows[] = {
        {"app-profiles.json", true, true, {}},
        {"app-profiles.json", true, false, {}},
        {"app-profiles.json", false, true, {QStringLiteral("已从备份恢复 app-profiles.json，损坏文件保留为 无。")}},
        {"config.json", false, true, {QStringLiteral("已从备份恢复 config.json，损坏文件保留为 无。")}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.file) + (row.emptied ? " emptied" : " removed")
                     + (row.backupCopyRemoved ? ", no backup copy" : ""));
        Installation target;
        furnish(target);
        const auto bindings = target.store->appProfileBindings();
        const AppConfiguration global = target.store->defaultConfiguration();
        const QByteArray backupCopy = readFile(target.dataDir() + "/" + row.file + ".backup");
        target.store.reset();
        target.wake.reset();
        const QString backupFile = target.base.path() + QStringLiteral("/backup.json");
        {
            QFile out(backupFile);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            ASSERT_EQ(out.write(bytes), bytes.size());
        }
        QProcess program;
        program.start(kvtest::helperProgram(), kvtest::helperArguments(QStringLiteral("restore_then_end"),
                                                                         {target.base.path(), backupFile, "killWriting"}));
        ASSERT_TRUE(program.waitForFinished(120000));
        ASSERT_EQ(program.exitStatus(), QProcess::CrashExit) << program.readAllStandardError().toStdString();
        ASSERT_TRUE(QFile::exists(target.dataDir() + QStringLiteral("/.kestavon-batch.journal")));

        const QString lost = target.dataDir() + "/" + row.file;
        QDirIterator files(target.dataDir(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            ASSERT_TRUE(QFile::copy(path, path + ".sync"));
            ASSERT_TRUE(QFile::remove(path) && QFile::rename(path + ".sync", path));
        }
        if (row.emptied) {
            ASSERT_TRUE(QFile(lost).open(QIODevice::WriteOnly | QIODevice::Truncate));
        } else {
            ASSERT_TRUE(QFile::remove(lost));
        }
        if (row.backupCopyRemoved) {
            ASSERT_TRUE(QFile::remove(lost + ".backup"));
        }

        target.start();
        const QStringList told = target.store->startUpMessages();
        EXPECT_EQ(told.mid(1), row.told) << told.join("\n").toStdString();
        const QString words = told.value(0);
        EXPECT_TRUE(words.contains(QStringLiteral("无法撤销也无法完成这次恢复"))) << words.toStdString();
        EXPECT_TRUE(words.contains(QStringLiteral("其余文件已保持恢复前的内容；") + row.file
                                   + QStringLiteral(" 恢复前的内容已找不到")))
            << words.toStdString();
        EXPECT_TRUE(words.endsWith(QStringLiteral("如仍需要备份中的配置，再次恢复同一份备份即可完整恢复。")));
        const QString stem = QString(row.file).chopped(5);
        const QStringList keptAside = QDir(target.dataDir()).entryList({stem + ".corrupt-*.json"});
        EXPECT_EQ(keptAside.size(), row.emptied ? 1 : 0);
        for (const QString &name : keptAside)
            EXPECT_TRUE(words.contains(QStringLiteral("其现有内容已另存为 ") + name)) << words.toStdString();

        // One generation: the files from before, but the lost one, from its backup copy or afresh.
        const QList<AppProfileBinding> now = target.store->appProfileBindings();
        if (QByteArray(row.file) == "app-profiles.json") {
            EXPECT_EQ(now, row.backupCopyRemoved
                               ? QList<AppProfileBinding>()
                               : AppProfileBinding::listFromJson(QJsonDocument::fromJson(backupCopy).array()).value());
            EXPECT_EQ(target.store->defaultConfiguration(), global);
        } else {
            EXPECT_EQ(now, bindings);
            EXPECT_EQ(target.store->defaultConfiguration(),
                      ConfigStore::normalizedConfiguration(AppConfiguration::decode(backupCopy).value()));
        }
        const QString profiles = target.dataDir() + "/profiles";
        QSet<QString> bound;
        for (const AppProfileBinding &b : now)
            bound.insert(JsonFields::uuidText(b.id) + ".json");
        const QStringList profileFiles = QDir(profiles).entryList({"*.json"}, QDir::Files);
        EXPECT_EQ(QSet<QString>(profileFiles.begin(), profileFiles.end()), bound)
            << "a binding without its file, or a profile file that no binding names";
        qsizetype away = 0;
        for (const AppProfileBinding &b : bindings) {
            if (!bound.contains(JsonFields::uuidText(b.id) + ".json")) {
                ++away;
                EXPECT_EQ(QDir(profiles).entryList({JsonFields::uuidText(b.id) + ".json.backup*"}).size(), 2)
                    << "its backup copy and the file itself, kept";
            }
        }
        if (away > 0) {
            EXPECT_TRUE(words.contains(QStringLiteral("应用配置列表现有 %1 个应用；另有 %2 个应用配置文件不属于其中任何应用")
                                           .arg(now.size())
                                           .arg(away)))
                << words.toStdString();
        }
        target.start();
        EXPECT_EQ(target.store->startUpMessages(), QStringList()) << "told once";
        EXPECT_EQ(target.store->appProfileBindings(), now);

        // The same backup again: wholly its content.
        ASSERT_EQ(target.restore(bytes), std::nullopt);
        target.start();
        EXPECT_EQ(target.store->appProfileBindings().size(), 40);
        for (const AppProfileBinding &b : target.store->appProfileBindings())
            EXPECT_TRUE(QFile::exists(target.store->profileURL(b.id))) << qPrintable(b.displayName);
        EXPECT_EQ(QDir(profiles).entryList({"*.json"}, QDir::Files).size(), 40);
    }
}

// A quit that waits for a restore to stop (the restore puts every file back itself before
// the program ends) is told by the next start as a quit that comes while the files are
// written; a restore that had taken effect by then is not.
TEST(BackupStore, AQuitThatStopsARestoreIsToldByTheNextStart)
{
    const QByteArray bytes = backupOfManyProfiles(40);
    const QString stopped = QStringLiteral("上次恢复完整配置备份时程序退出，恢复已停止，配置已保持恢复前的内容。");
    const struct
    {
        const char *what;
        AtomicFileStore::Step step;
        const char *suffix;
        bool restored;
    } rows[] = {
        {"while preparing", AtomicFileStore::Step::list, "/profiles", false},
        {"while writing", AtomicFileStore::Step::writeTemporary, ".json.tmp-", false},
        {"while flushing", AtomicFileStore::Step::sync, ".json.tmp-", false},
        {"while renaming", AtomicFileStore::Step::rename, "/sticky-notes.json", false},
        {"after taking effect", AtomicFileStore::Step::remove, ".kestavon-batch.done", true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        Installation target;
        furnish(target);
        const auto bindings = target.store->appProfileBindings();
        const auto before = filesBelow(target.dataDir());
        Pause pause;
        pause.install(target.files, row.step, QString::fromLatin1(row.suffix));
        ASSERT_TRUE(target.store->startFullBackupRestore(bytes, *target.wake));
        ASSERT_TRUE(QTest::qWaitFor([&] { return pause.reached.tryAcquire(); }, 60000));
        // The quit: the restore is told to stop; it ends within the quit's wait.
        target.store->abandonFullBackupRestore(QDeadlineTimer(0));
        pause.letGo();
        target.store->abandonFullBackupRestore(QDeadlineTimer(60000));
        ASSERT_FALSE(target.store->hasRestoreThread());
        target.files.setFaultInjector({});
        EXPECT_FALSE(QFile::exists(target.dataDir() + QStringLiteral("/.kestavon-batch.journal")));

        target.start();
        EXPECT_EQ(target.store->startUpMessages(), row.restored ? QStringList() : QStringList{stopped});
        if (!row.restored) {
            EXPECT_EQ(target.store->appProfileBindings(), bindings);
            EXPECT_EQ(filesBelow(target.dataDir()), before);
        }
        target.start();
        EXPECT_EQ(target.store->startUpMessages(), QStringList()) << "told once";
    }
}

namespace {

// A backup whose global configuration and profiles (id -> preset name) are as given: the
// same ids with other names are the same profiles with other content.
QByteArray backupWith(const QString &globalName, const QList<std::pair<QUuid, QString>> &profiles)
{
    AppConfiguration global = ConfigStore::newDefaultConfiguration();
    global.renamePreset(global.activeWheelPresetID, globalName);
    QList<KestavonBackupAppProfile> entries;
    for (const auto &[id, name] : profiles) {
        AppConfiguration c = ConfigStore::newDefaultConfiguration();
        c.renamePreset(c.activeWheelPresetID, name);
        entries.append({AppProfileBinding{id, QStringLiteral("org.example.") + JsonFields::uuidText(id),
                                          name, true},
                        ConfigStore::normalizedConfiguration(c)});
    }
    return KestavonFullBackup::encodeJSON(KestavonFullBackup(ConfigStore::normalizedConfiguration(global), entries,
                                                             {}, WheelWakeSettings()));
}

// The safety copies below a folder ("<name>.backup" and "<name>.backup-<N>"), with their bytes.
QMap<QString, QByteArray> safetyCopies(const QString &root)
{
    QMap<QString, QByteArray> copies = filesBelow(root);
    copies.removeIf([](const QMap<QString, QByteArray>::iterator &it) { return !it.key().contains(".backup"); });
    return copies;
}

// The copies of `before` whose bytes no file below the folder holds any more.
QStringList copiesLost(const QMap<QString, QByteArray> &before, const QString &root)
{
    QSet<QByteArray> held;
    for (const QByteArray &bytes : filesBelow(root))
        held.insert(bytes);
    QStringList lost;
    for (auto it = before.constBegin(); it != before.constEnd(); ++it) {
        if (!held.contains(it.value()))
            lost.append(it.key());
    }
    return lost;
}

} // namespace

// A restore removes no safety copy it did not write: an earlier backup copy in the way of
// a file the restore writes goes to the next free "<name>.backup-<N>" (unless the
// program's own last save made it, or its bytes are still there), and one beside a file
// that is not there stays as it is. Sequences of restores, with the profile list's
// deletion (the settings window's 删除) and a new start between them.
TEST(BackupStore, ARestoreRemovesNoSafetyCopyItDidNotWrite)
{
    const QUuid x = JsonFields::newUUID();
    const QUuid y = JsonFields::newUUID();
    const QByteArray first = backupWith("一", {{x, "X 的第一份"}});
    const QByteArray second = backupWith("二", {{x, "X 的第二份"}});
    const QByteArray others = backupWith("三", {{y, "Y"}});
    struct Step
    {
        const char *what;
        std::function<void(Installation &)> run;
        // The copies that a save (of the step, or the program's own last one just before
        // it) replaces, as every save replaces its file's backup copy.
        QStringList ownCopies = {};
    };
    const auto restore = [](const QByteArray &bytes) {
        return [bytes](Installation &in) { ASSERT_EQ(in.restore(bytes), std::nullopt); };
    };
    const auto deleteX = [x](Installation &in) { in.store->deleteAppProfile(x); };
    const auto restart = [](Installation &in) { in.start(); };
    const struct
    {
        const char *what;
        QList<Step> steps;
    } rows[] = {
        {"the same profiles, other content, others, then the second again",
         {{"first", restore(first)}, {"second", restore(second)}, {"others", restore(others)},
          {"second again", restore(second)}}},
        {"a profile deleted, then restored",
         {{"first", restore(first)}, {"second", restore(second)}, {"删除", deleteX, {"app-profiles.json.backup"}},
          {"second again", restore(second), {"app-profiles.json.backup"}}}},
        {"restores after new starts",
         {{"first", restore(first)}, {"start", restart}, {"second", restore(second)}, {"start", restart},
          {"first again", restore(first)}}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        Installation target;
        furnish(target);
        // A new start: no backup copy is the own save's of this run.
        target.start();
        for (const Step &step : row.steps) {
            SCOPED_TRACE(step.what);
            auto before = safetyCopies(target.dataDir());
            for (const QString &own : step.ownCopies)
                before.remove(own);
            step.run(target);
            EXPECT_EQ(copiesLost(before, target.dataDir()).join(' ').toStdString(), "");
        }
    }

    // The sequence the way it was reported: X's oldest content stays its backup copy.
    Installation target;
    for (const QByteArray &bytes : {first, second, others, second})
        ASSERT_EQ(target.restore(bytes), std::nullopt);
    const QString profile = target.store->profileURL(x);
    EXPECT_TRUE(readFile(profile).contains("X 的第二份"));
    EXPECT_TRUE(readFile(profile + ".backup").contains("X 的第一份"));
    EXPECT_TRUE(readFile(profile + ".backup-2").contains("X 的第二份"));
}

// What a restore keeps stays bounded: the backup copy the program's own last save made is
// replaced as a save replaces it, and a copy whose bytes are there already is not kept
// again; so restoring the same backups over and over, with new starts between, ends in a
// folder that no longer grows.
TEST(BackupStore, WhatARestoreKeepsStaysBounded)
{
    const QUuid x = JsonFields::newUUID();
    const QByteArray first = backupWith("一", {{x, "X 的第一份"}});
    const QByteArray second = backupWith("二", {{x, "X 的第二份"}});
    Installation target;
    furnish(target);

    // Saved by this run just before: that save's backup copy is replaced, nothing is kept.
    AppConfiguration global = target.store->configuration(ProfileSelection::defaultProfile());
    global.renamePreset(global.activeWheelPresetID, QStringLiteral("刚保存的"));
    ASSERT_TRUE(target.store->saveConfiguration(global, ProfileSelection::defaultProfile()).isNull());
    ASSERT_EQ(target.restore(first), std::nullopt);
    EXPECT_FALSE(QFile::exists(target.store->configURL() + ".backup-2"));
    EXPECT_TRUE(readFile(target.store->configURL() + ".backup").contains("刚保存的"));

    qsizetype count = 0;
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        target.start();
        ASSERT_EQ(target.restore(round % 2 ? first : second), std::nullopt);
        const qsizetype now = filesBelow(target.dataDir()).size();
        if (round >= 3) {
            EXPECT_EQ(now, count) << "the folder no longer grows";
        }
        count = now;
    }
    EXPECT_LT(count, 30);
}

// Restores in a row, each in a new run and each of other contents, never fail for the old
// copies they keep: each keeps the earlier backup copy of the files it writes, of those
// copies the newest ten per file stay, and the restore's words say how many it kept, where,
// and how many older ones went. Every copy that goes is counted in those words.
TEST(BackupStore, RestoresInARowKeepTheNewestCopiesOfEachFileAndSaySo)
{
    const QUuid x = JsonFields::newUUID();
    const struct
    {
        const char *what;
        int earlierCopies; // "config.json.backup-2" and on, as an earlier release kept them
        int restores;
    } rows[] = {{"fourteen restores", 0, 14}, {"ninety-nine copies kept before", 99, 2}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        Installation target;
        furnish(target);
        const QString config = target.store->configURL();
        for (int n = 2; n < row.earlierCopies + 2; ++n)
            modeltest::writeFile(config + QStringLiteral(".backup-%1").arg(n), QByteArray::number(n));
        const auto keptCopies = [&target] {
            QMap<QString, QByteArray> copies = filesBelow(target.dataDir());
            copies.removeIf([](const QMap<QString, QByteArray>::iterator &it) { return !it.key().contains(".backup-"); });
            return copies;
        };
        for (int i = 0; i < row.restores; ++i) {
            SCOPED_TRACE(i);
            target.start(); // a new run: no backup copy is the own save's
            const qsizetype before = keptCopies().size();
            const QByteArray earlier = readFile(config + QStringLiteral(".backup"));
            ASSERT_EQ(target.restore(backupWith(QString::number(i), {{x, QStringLiteral("X %1").arg(i)}})), std::nullopt);
            const QString note = target.store->restoreNote();
            const auto told = QRegularExpression(QStringLiteral("恢复前的 (\\d+) 份备份副本已另行保留（.*config\\.json\\.backup-"
                                                                "\\d+.*），在 .* 中；这样的副本每个文件只保留最近的 10 份，"
                                                                "这些文件现共有 (\\d+) 份(，更早的 (\\d+) 份已删除)?。"))
                                  .match(note);
            ASSERT_TRUE(told.hasMatch()) << note.toStdString();
            EXPECT_TRUE(note.contains(target.dataDir())) << note.toStdString();
            const auto now = keptCopies();
            EXPECT_EQ(now.size(), before + told.captured(1).toInt() - told.captured(4).toInt()) << note.toStdString();
            QMap<QString, int> perFile;
            for (const QString &name : now.keys())
                perFile[name.left(name.lastIndexOf('-'))] += 1;
            for (auto it = perFile.constBegin(); it != perFile.constEnd(); ++it)
                EXPECT_LE(it.value(), 10) << it.key().toStdString();
            EXPECT_TRUE(now.values().contains(earlier)) << "the earlier backup copy stays";
        }
    }
}
