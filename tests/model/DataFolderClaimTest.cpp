#include "model/AtomicBatchJournal.h"
#include "model/ConfigStore.h"
#include "model/DataFolderClaim.h"
#include "model/JsonFields.h"
#include "model/KestavonFullBackup.h"
#include "model/WakeSettingsStore.h"
#include "support/HttpTestServer.h"
#include "support/ManualDebounceTimer.h"

#include "ModelFiles.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

using namespace modeltest;

namespace {

// One program on the data folder: its claim of the folder's lock, whose making fails
// with `lockFault` while that is set (a read-only folder, a full disk: the tests may run
// as root, where a folder's mode stops no write), its retry timer (fired by hand), its
// configuration store and wake settings.
struct ClaimingProgram
{
    ClaimingProgram(const QString &base, const AtomicFileStore *files, int fault) : lockFault(fault)
    {
        const QString folder = KestavonPaths(base).applicationSupportDirectory();
        auto lock = std::make_unique<DataFolderLock>(
            folder, DataFolderLock::Options{{}, {}, [this](DataFolderLock::Step s) {
                                                 return s == DataFolderLock::Step::create ? lockFault : 0;
                                             }});
        claim = std::make_unique<DataFolderClaim>(std::move(lock), [this] {
            return std::make_unique<kvtest::ManualTimer>(&retry);
        });
        startOutcome = claim->claim();
        store = std::make_unique<ConfigStore>(KestavonPaths(base), files, nullptr, claim.get());
        wake = std::make_unique<WakeSettingsStore>(KestavonPaths(base), store.get(), files);
        QObject::connect(store.get(), &ConfigStore::dataFolderClaimed, store.get(), [this] { ++takeUps; });
        QObject::connect(store.get(), &ConfigStore::keptEditsWritten, store.get(),
                         [this](const QString &message) { written << message; });
    }
    void fireRetry()
    {
        ASSERT_TRUE(retry) << "no retry is waiting";
        std::exchange(retry, nullptr)();
    }
    // The take-up that taking the lock set off, run on its own once control returns.
    [[nodiscard]] bool tookUp()
    {
        const int before = takeUps;
        return kvtest::waitUntil([&] { return takeUps > before; });
    }
    // The retry takes the lock, and the folder is taken up.
    void takeTheLock()
    {
        fireRetry();
        ASSERT_TRUE(claim->isHeld());
        ASSERT_TRUE(tookUp());
    }

    int takeUps = 0;
    // What keptEditsWritten told.
    QStringList written;

    int lockFault = 0;
    std::function<void()> retry;
    std::unique_ptr<DataFolderClaim> claim;
    DataFolderLock::Outcome startOutcome = DataFolderLock::Outcome::unavailable;
    std::unique_ptr<ConfigStore> store;
    std::unique_ptr<WakeSettingsStore> wake;
};

class StoresWithoutTheFolderLock : public ::testing::Test
{
protected:
    QTemporaryDir tmp;
    AtomicFileStore files;
    // A full disk once fillTheDisk() ran, while `full` is set: every rename fails with
    // `refused`.
    bool full = true;
    int refused = ENOSPC;
    void fillTheDisk()
    {
        files.setFaultInjector([this](AtomicFileStore::Step s, const QString &p) -> std::optional<FileError> {
            if (full && s == AtomicFileStore::Step::rename)
                return FileError(FileError::Operation::replace, p, refused);
            return std::nullopt;
        });
    }
    QString data() const { return tmp.path() + "/Kestavon"; }
    QString path(const QString &name) const { return data() + "/" + name; }
    std::unique_ptr<ClaimingProgram> start(int lockFault)
    {
        return std::make_unique<ClaimingProgram>(tmp.path(), &files, lockFault);
    }
    // The default configuration with the wheel switched off: an edit to look for.
    static AppConfiguration withWheelOff(AppConfiguration c)
    {
        c.wheelEnabled = false;
        return c;
    }
    QList<AppProfileBinding> bindingsOnDisk() const
    {
        const auto bytes = readFile(path("app-profiles.json"));
        if (!bytes)
            return {};
        const auto list = AppProfileBinding::listFromJson(QJsonDocument::fromJson(*bytes).array());
        return list.ok() ? list.value() : QList<AppProfileBinding>{};
    }
    std::optional<AppConfiguration> configOnDisk() const
    {
        const auto bytes = readFile(path("config.json"));
        if (!bytes)
            return std::nullopt;
        auto decoded = AppConfiguration::decode(*bytes);
        return decoded.ok() ? std::optional<AppConfiguration>(decoded.value()) : std::nullopt;
    }
};

} // namespace

// A start that cannot make the lock (a read-only folder) runs, and says in the store's
// message, which the window shows, that nothing is saved until it can, naming the lock
// file. It writes nothing at all meanwhile (not even the first start's defaults), keeps
// every edit (the settings, a new profile, the wake settings), and refuses a restore,
// which cannot wait. Once the folder can take the lock, the timer's next try takes it
// and writes what was kept, and says so.
TEST_F(StoresWithoutTheFolderLock, NothingIsWrittenUntilTheLockIsHeldAndThenEverythingKept)
{
    auto program = start(EROFS);
    ASSERT_EQ(program->startOutcome, DataFolderLock::Outcome::unavailable);
    ConfigStore &store = *program->store;
    const QString refusal = program->claim->lastRefusal();
    EXPECT_TRUE(refusal.startsWith(QStringLiteral("无法在数据文件夹 ") + data() + QStringLiteral(" 中建立锁文件 ")
                                   + path(".kestavon.lock") + QStringLiteral("：文件系统为只读")))
        << refusal.toStdString();
    EXPECT_TRUE(refusal.contains(QStringLiteral("这期间所做的修改先保留在程序中，能建立锁文件时自动写入")))
        << refusal.toStdString();
    EXPECT_EQ(store.persistenceMessage(), refusal);
    EXPECT_EQ(store.writeRefusal(), refusal) << "a restore is refused";

    // The user's edits: kept, in memory and to be made again once the lock is held.
    EXPECT_TRUE(store.saveConfiguration(withWheelOff(store.defaultConfiguration()), ProfileSelection::defaultProfile())
                    .isNull());
    const std::optional<QUuid> profile = store.addAppProfile("org.example.Editor", "Editor");
    ASSERT_TRUE(profile);
    store.setProfileConfigEnabled(ProfileSelection::app(*profile), true);
    program->wake->setMouseWakeEnabled(false);
    EXPECT_FALSE(store.defaultConfiguration().wheelEnabled);
    EXPECT_TRUE(filesBelow(data()).isEmpty()) << filesBelow(data()).keys().join(' ').toStdString();
    EXPECT_EQ(store.persistenceMessage(), refusal) << "told once, not at every write";

    program->lockFault = 0;
    program->takeTheLock();
    EXPECT_FALSE(program->retry) << "no more tries once it is held";
    EXPECT_TRUE(QFile::exists(path(".kestavon.lock")));
    ASSERT_TRUE(configOnDisk());
    EXPECT_FALSE(configOnDisk()->wheelEnabled);
    const auto bindings =
        AppProfileBinding::listFromJson(QJsonDocument::fromJson(*readFile(path("app-profiles.json"))).array());
    ASSERT_TRUE(bindings.ok());
    ASSERT_EQ(bindings.value().size(), 1);
    EXPECT_EQ(bindings.value().first().id, *profile);
    EXPECT_TRUE(bindings.value().first().configEnabled);
    EXPECT_TRUE(QFile::exists(store.profileURL(*profile)));
    const auto wake = WheelWakeSettings::decode(*readFile(path("wake-settings.json")));
    ASSERT_TRUE(wake.ok());
    EXPECT_FALSE(wake.value().mouseWakeEnabled);
    // Told once, and not as a problem: the refusal's words are gone with it.
    EXPECT_EQ(program->written, QStringList{DataFolderClaim::claimedText(path(".kestavon.lock"))});
    EXPECT_TRUE(store.persistenceMessage().isNull()) << store.persistenceMessage().toStdString();
}

// The lock is tried before each write too: the first write after the folder can take it
// writes, and only after the folder was tidied (a temporary file a crash left goes first).
// Looking takes nothing: a load, or asking what a write would meet, leaves the lock as it
// is. Without the lock a load repairs nothing: a damaged file and its backup copy stay as
// they are, and the load takes the backup copy's content.
TEST_F(StoresWithoutTheFolderLock, TheLockIsTakenBeforeAWriteAndTheFolderTidiedFirst)
{
    const QString stray = path(".config.json.tmp-" + JsonFields::uuidText(QUuid::createUuid()));
    writeFile(stray, "half a file");
    AppConfiguration saved = withWheelOff(ConfigStore::newDefaultConfiguration());
    writeFile(path("config.json"), "{ damaged");
    writeFile(path("config.json.backup"), saved.encoded());
    const QMap<QString, QByteArray> before = filesBelow(data());

    auto program = start(ENOSPC);
    ConfigStore &store = *program->store;
    EXPECT_FALSE(store.defaultConfiguration().wheelEnabled) << "the backup copy's content";
    EXPECT_EQ(filesBelow(data()), before);

    program->lockFault = 0;
    static_cast<void>(store.loadProfileConfiguration(QUuid::createUuid()));
    EXPECT_FALSE(store.dataFolderLockRefusal().isNull());
    EXPECT_FALSE(program->claim->isHeld()) << "looking took the lock";
    EXPECT_EQ(program->takeUps, 0);
    AppConfiguration edited = store.defaultConfiguration();
    edited.wheelEnabled = true;
    EXPECT_TRUE(store.saveConfiguration(edited, ProfileSelection::defaultProfile()).isNull())
        << store.persistenceMessage().toStdString();
    EXPECT_TRUE(program->claim->isHeld());
    ASSERT_TRUE(program->tookUp());
    EXPECT_FALSE(QFile::exists(stray));
    ASSERT_TRUE(configOnDisk());
    EXPECT_TRUE(configOnDisk()->wheelEnabled);
}

// Two programs on one data folder, neither able to make the lock at first (another login
// with its own runtime folder, a read-only folder made writable later): only the first
// to take it writes. The other keeps trying, says at once that the folder is in use and
// by whom, writes nothing while the first runs (its edits stay its own), and takes the
// folder over once the first has ended: it reads the folder again and makes its edits on
// what the first saved, and a file it would replace as a whole that the first saved
// meanwhile keeps what the first saved, named in the message.
TEST_F(StoresWithoutTheFolderLock, OfTwoProgramsOnlyTheOneHoldingTheLockWrites)
{
    auto first = start(EROFS);
    auto second = start(EROFS);
    first->lockFault = 0;
    second->lockFault = 0;
    first->takeTheLock();
    second->fireRetry();
    ASSERT_FALSE(second->claim->isHeld());
    const QString inUse = second->store->persistenceMessage();
    EXPECT_TRUE(inUse.startsWith(QStringLiteral("本机上的 Kestavon（进程 %1）正在使用数据文件夹 ").arg(::getpid()) + data()))
        << inUse.toStdString();
    EXPECT_TRUE(inUse.contains(path(".kestavon.lock"))) << inUse.toStdString();
    EXPECT_TRUE(inUse.contains(QStringLiteral("这个 Kestavon 不写入数据文件夹"))) << inUse.toStdString();
    ASSERT_TRUE(second->retry) << "it keeps trying";

    // Each switches the wheel: only the first's reaches the disk.
    ASSERT_TRUE(first->store
                    ->saveConfiguration(withWheelOff(first->store->defaultConfiguration()), ProfileSelection::defaultProfile())
                    .isNull());
    const QByteArray firsts = *readFile(path("config.json"));
    AppConfiguration secondEdit = second->store->defaultConfiguration();
    secondEdit.wheelEnabled = true;
    secondEdit.actions.removeLast();
    EXPECT_TRUE(second->store->saveConfiguration(secondEdit, ProfileSelection::defaultProfile()).isNull())
        << "kept, and the refusal told once";
    second->wake->setMouseWakeEnabled(false);
    EXPECT_EQ(readFile(path("config.json")), firsts);
    second->fireRetry();
    EXPECT_FALSE(second->claim->isHeld());
    EXPECT_EQ(readFile(path("config.json")), firsts);

    // The first ends; it writes nothing more.
    first->claim->release();
    EXPECT_FALSE(first->claim->refusal().isNull());
    second->takeTheLock();
    EXPECT_EQ(readFile(path("config.json")), firsts) << "not replaced by an edit made on an older read";
    EXPECT_EQ(second->store->defaultConfiguration().actions.size(), configOnDisk()->actions.size());
    EXPECT_FALSE(second->store->defaultConfiguration().wheelEnabled) << "what the disk holds";
    EXPECT_TRUE(second->store->persistenceMessage().contains(ConfigStore::editsNotWrittenText({path("config.json")})))
        << second->store->persistenceMessage().toStdString();
    const auto wake = WheelWakeSettings::decode(*readFile(path("wake-settings.json")));
    ASSERT_TRUE(wake.ok());
    EXPECT_FALSE(wake.value().mouseWakeEnabled) << "the wake setting, made on what the first saved";
    EXPECT_TRUE(QDir(data()).entryList({"*.changed-*"}, QDir::Files).isEmpty()) << entries(data()).join(' ').toStdString();
}

namespace {

// A folder that one program (without a claim: it writes freely) furnished with a profile
// of its own ("old"), over which a restore of another folder's backup (a profile "new", the
// wheel off) was killed at a step of its files, as a power cut leaves it, where its journal
// is there and app-profiles.json is already the backup's. False when no step leaves that.
bool leaveARestoreCutShort(const QString &base, AtomicFileStore &files)
{
    QTemporaryDir source;
    QByteArray backupBytes;
    {
        ConfigStore store(KestavonPaths(source.path()), &files);
        WakeSettingsStore wake(KestavonPaths(source.path()), &store, &files);
        static_cast<void>(store.addAppProfile("org.example.New", "New"));
        AppConfiguration off = store.defaultConfiguration();
        off.wheelEnabled = false;
        static_cast<void>(store.saveConfiguration(off, ProfileSelection::defaultProfile()));
        backupBytes = KestavonFullBackup::encodeJSON(store.makeFullBackup(wake).value());
    }
    const QString data = KestavonPaths(base).applicationSupportDirectory();
    for (int killAt = 1; killAt < 200; ++killAt) {
        QDir(data).removeRecursively();
        {
            ConfigStore store(KestavonPaths(base), &files);
            static_cast<void>(store.addAppProfile("org.example.Old", "Old"));
        }
        const pid_t child = ::fork();
        if (child < 0)
            return false;
        if (child == 0) {
            ConfigStore store(KestavonPaths(base), &files);
            WakeSettingsStore wake(KestavonPaths(base), &store, &files);
            int step = 0;
            files.setFaultInjector([&](AtomicFileStore::Step s, const QString &) -> std::optional<FileError> {
                if (s != AtomicFileStore::Step::read && ++step == killAt)
                    ::_exit(9);
                return std::nullopt;
            });
            const auto error = store.restoreFullBackup(KestavonFullBackup::decodeJSON(backupBytes).value(), wake);
            ::_exit(error ? 2 : 0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 9)
            return false;
        const auto list = AppProfileBinding::listFromJson(
            QJsonDocument::fromJson(readFile(data + "/app-profiles.json").value_or(QByteArray())).array());
        if (QFile::exists(data + "/" + AtomicBatchJournal::pendingName()) && list.ok() && list.value().size() == 1
            && list.value().first().bundleIdentifier == "org.example.New")
            return true;
    }
    return false;
}

} // namespace

// A start that cannot take the lock loads the folder as it finds it and settles nothing:
// a restore that a power cut left half done (the new profile list, the old profile files),
// a first start's adoption of an older release's file. Once the lock is held, the folder is
// settled and read again: what the program holds in memory is what the folder holds, and
// nothing the start worked out from the unsettled folder (its defaults) is written over it.
// An edit made meanwhile rests on files the tidy put back: it is not written, and the
// message names it.
TEST_F(StoresWithoutTheFolderLock, OnceTheLockIsHeldTheUnsettledFolderIsSettledAndReadAgain)
{
    const struct
    {
        const char *what;
        std::function<bool()> furnish;
        std::function<void(ClaimingProgram &)> check;
    } cases[] = {
        {"a restore cut short",
         [&] { return leaveARestoreCutShort(tmp.path(), files); },
         [&](ClaimingProgram &p) {
             const QList<AppProfileBinding> onDisk = bindingsOnDisk();
             ASSERT_EQ(onDisk.size(), 1);
             EXPECT_EQ(onDisk.first().bundleIdentifier, "org.example.Old") << "the restore was put back";
             EXPECT_EQ(p.store->appProfileBindings(), onDisk);
             EXPECT_TRUE(p.store->defaultConfiguration().wheelEnabled);
             EXPECT_TRUE(configOnDisk() && configOnDisk()->wheelEnabled) << "the edit made meanwhile is not written";
             EXPECT_TRUE(p.store->persistenceMessage().contains(ConfigStore::editsNotWrittenText({path("config.json")})))
                 << p.store->persistenceMessage().toStdString();
             // A later save keeps the profile list and its files together.
             p.store->setProfileConfigEnabled(ProfileSelection::app(onDisk.first().id), true);
             for (const AppProfileBinding &b : bindingsOnDisk())
                 EXPECT_TRUE(QFile::exists(p.store->profileURL(b.id))) << b.bundleIdentifier.toStdString();
         }},
        {"an older release's file",
         [&] {
             AppConfiguration c = ConfigStore::normalizedConfiguration(ConfigStore::newDefaultConfiguration());
             c.actions.removeLast();
             writeFile(tmp.path() + "/Quennet/other", "x"); // the data folder
             writeFile(tmp.path() + "/Lumbrisk/config.json", c.encoded());
             return true;
         },
         [&](ClaimingProgram &p) {
             ASSERT_TRUE(configOnDisk()) << entries(data()).join(' ').toStdString();
             const auto legacy = AppConfiguration::decode(*readFile(tmp.path() + "/Lumbrisk/config.json"));
             EXPECT_EQ(configOnDisk()->actions, legacy.value().actions) << "adopted, not replaced by defaults";
             EXPECT_FALSE(configOnDisk()->wheelEnabled) << "the edit made meanwhile, on the adopted file";
             EXPECT_EQ(p.store->defaultConfiguration().actions, legacy.value().actions);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(tmp.path()).removeRecursively();
        QDir().mkpath(tmp.path());
        ASSERT_TRUE(c.furnish());
        auto program = start(EROFS);
        ASSERT_FALSE(program->claim->isHeld());
        QObject context;
        int wheelChanges = 0;
        QObject::connect(program->store.get(), &ConfigStore::wheelConfigurationDidChange, &context,
                         [&wheelChanges] { ++wheelChanges; });
        // An edit while the lock is not held: the wheel off.
        static_cast<void>(program->store->saveConfiguration(
            withWheelOff(program->store->configuration(ProfileSelection::defaultProfile())),
            ProfileSelection::defaultProfile()));
        wheelChanges = 0;
        program->lockFault = 0;
        program->takeTheLock();
        EXPECT_GE(wheelChanges, 1) << "the views are told";
        c.check(*program);
    }
}

// A profile edited while waiting whose binding the take-up's tidy drops (a restore cut
// short and put back: the profile was the backup's, its file not yet in place) is not made:
// the words name it, and nothing says that the kept edits were written.
TEST_F(StoresWithoutTheFolderLock, AnEditOfAProfileTheTidyDropsIsNamedAsNotWritten)
{
    ASSERT_TRUE(leaveARestoreCutShort(tmp.path(), files));
    auto program = start(EROFS);
    ConfigStore &store = *program->store;
    ASSERT_EQ(store.appProfileBindings().size(), 1);
    const QUuid restored = store.appProfileBindings().first().id;
    ASSERT_FALSE(QFile::exists(store.profileURL(restored)));
    const ProfileSelection edited = ProfileSelection::app(restored);
    EXPECT_TRUE(store.saveConfiguration(withWheelOff(store.configuration(edited)), edited).isNull());
    program->lockFault = 0;
    program->takeTheLock();
    ASSERT_EQ(bindingsOnDisk().size(), 1);
    EXPECT_EQ(bindingsOnDisk().first().bundleIdentifier, "org.example.Old") << "the restore was put back";
    EXPECT_TRUE(program->written.isEmpty()) << program->written.join(' ').toStdString();
    EXPECT_TRUE(store.persistenceMessage().contains(ConfigStore::editsNotWrittenText({store.profileURL(restored)})))
        << store.persistenceMessage().toStdString();
}

// Without the lock no load repairs a file: neither the profile list, nor the sticky notes,
// nor the wake settings. A damaged file and its backup copy stay as they are (no copy of the
// damaged bytes is made), the backup copy's content is used, and once the lock is held the
// load that repairs runs.
TEST_F(StoresWithoutTheFolderLock, NoLoadRepairsAFileWithoutTheLock)
{
    const QList<AppProfileBinding> bindings{{QUuid::createUuid(), "org.example.Editor", "Editor", true}};
    const struct
    {
        const char *name;
        QByteArray good;
    } cases[] = {
        {"app-profiles.json", AppProfileBinding::encodedList(bindings)},
        {"sticky-notes.json", JsonFields::encode(ActionItem::listToJson({ConfigStore::newDefaultStickyNote()}))},
        {"wake-settings.json", [] {
             WheelWakeSettings s;
             s.mouseWakeEnabled = false;
             return s.encoded();
         }()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(tmp.path()).removeRecursively();
        writeFile(path("config.json"), ConfigStore::newDefaultConfiguration().encoded());
        writeFile(path(c.name), "{ damaged");
        writeFile(path(QString(c.name) + ".backup"), c.good);
        const QMap<QString, QByteArray> before = filesBelow(data());
        auto program = start(EROFS);
        EXPECT_EQ(filesBelow(data()), before);
        if (QString(c.name) == "app-profiles.json") {
            EXPECT_EQ(program->store->appProfileBindings(), bindings);
        }
        if (QString(c.name) == "wake-settings.json") {
            EXPECT_FALSE(program->wake->settings().mouseWakeEnabled);
        }
        program->lockFault = 0;
        program->takeTheLock();
        EXPECT_EQ(readFile(path(c.name)), c.good) << "repaired once the lock is held";
    }
}

// The lock is looked at again before each write: a lock file that a cleaner or a person
// removed is made again before the write, and this program's own lock put back by a copy
// (a sync or backup tool's "cp; mv") is taken back at once: the edit is written. One that
// another program's lock replaced keeps this program from writing (its edits kept) until
// it can take the lock again.
TEST_F(StoresWithoutTheFolderLock, ALockFileRemovedOrReplacedIsLookedAtBeforeTheNextWrite)
{
    enum class Change { removed, copiedBack, replaced };
    const struct
    {
        const char *what;
        Change change;
    } cases[] = {{"removed", Change::removed},
                 {"rewritten with its own bytes", Change::copiedBack},
                 {"replaced by another program's lock", Change::replaced}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(tmp.path()).removeRecursively();
        auto program = start(0);
        ASSERT_TRUE(program->claim->isHeld());
        const QByteArray before = *readFile(path("config.json"));
        const QByteArray lockBytes = *readFile(path(".kestavon.lock"));
        ASSERT_TRUE(QFile::remove(path(".kestavon.lock")));
        DataFolderLock other(data());
        if (c.change == Change::replaced) {
            ASSERT_EQ(other.take(), DataFolderLock::Outcome::taken);
        }
        if (c.change == Change::copiedBack) {
            writeFile(path("x"), lockBytes);
            ASSERT_TRUE(QFile::rename(path("x"), path(".kestavon.lock")));
        }
        const QString saved = program->store->saveConfiguration(
            withWheelOff(program->store->configuration(ProfileSelection::defaultProfile())),
            ProfileSelection::defaultProfile());
        EXPECT_TRUE(saved.isNull()) << saved.toStdString();
        if (c.change != Change::replaced) {
            EXPECT_TRUE(program->claim->isHeld());
            EXPECT_TRUE(QFile::exists(path(".kestavon.lock"))) << "made again before the write";
            EXPECT_FALSE(configOnDisk()->wheelEnabled);
            continue;
        }
        EXPECT_FALSE(program->claim->isHeld());
        EXPECT_EQ(readFile(path("config.json")), before) << "nothing written while the other holds the lock";
        other.release();
        program->takeTheLock();
        EXPECT_FALSE(configOnDisk()->wheelEnabled) << "the kept edit is written once the lock is held";
    }
}

namespace {

// A folder that a program without a claim furnished with `count` profiles, all off: their
// ids in order.
QList<QUuid> furnishProfiles(const QString &base, AtomicFileStore &files, int count)
{
    ConfigStore store(KestavonPaths(base), &files);
    QList<QUuid> ids;
    for (int i = 0; i < count; ++i)
        ids << *store.addAppProfile(QStringLiteral("org.example.App%1").arg(i), QStringLiteral("App %1").arg(i));
    return ids;
}

// Three edits to keep: the first and the third profile switched on, the mouse wake off.
void makeThreeEdits(ClaimingProgram &program, const QList<QUuid> &ids)
{
    program.store->setProfileConfigEnabled(ProfileSelection::app(ids.at(0)), true);
    program.store->setProfileConfigEnabled(ProfileSelection::app(ids.at(2)), true);
    program.wake->setMouseWakeEnabled(false);
}

// Which profiles are on, in order ("01010000").
QString switches(const QList<AppProfileBinding> &bindings)
{
    QString out;
    for (const AppProfileBinding &b : bindings)
        out += b.configEnabled ? QLatin1Char('1') : QLatin1Char('0');
    return out;
}

} // namespace

// The folder becomes writable and the user edits before the next retry: that edit takes the
// lock, and the take-up (tidy, read again) runs on its own afterwards, never inside the
// edit's write; the edit is made on the store as read again. After it, the store and the
// disk agree.
TEST_F(StoresWithoutTheFolderLock, TheEditThatTakesTheLockIsMadeOnTheFolderAsReadAgain)
{
    const struct
    {
        const char *what;
        std::function<void(ConfigStore &, const QUuid &existing)> edit;
        QString expected; // switches on disk and in the store
        int profiles;
    } cases[] = {
        {"a profile switched on",
         [](ConfigStore &s, const QUuid &id) { s.setProfileConfigEnabled(ProfileSelection::app(id), true); }, "1", 1},
        {"a profile added",
         [](ConfigStore &s, const QUuid &) { ASSERT_TRUE(s.addAppProfile("org.example.Added", "Added")); }, "00", 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(tmp.path()).removeRecursively();
        const QList<QUuid> ids = furnishProfiles(tmp.path(), files, 1);
        auto program = start(EROFS);
        ASSERT_FALSE(program->claim->isHeld());
        program->lockFault = 0;
        c.edit(*program->store, ids.first());
        EXPECT_TRUE(program->claim->isHeld());
        ASSERT_TRUE(program->tookUp());
        const QList<AppProfileBinding> onDisk = bindingsOnDisk();
        EXPECT_EQ(program->store->appProfileBindings(), onDisk);
        EXPECT_EQ(onDisk.size(), c.profiles);
        EXPECT_EQ(switches(onDisk), c.expected);
        for (const AppProfileBinding &b : onDisk)
            EXPECT_TRUE(QFile::exists(program->store->profileURL(b.id))) << b.bundleIdentifier.toStdString();
    }
}

// Two programs wait for the lock (a read-only folder), and each switches on two profiles;
// the first deletes a profile that the other switches on. The first to take it writes its
// edits; once it ends, the other takes the lock, reads the folder again and makes its own
// switches on what the first saved: both users' edits are on disk, no copy of an
// overwritten file is left, and the switch of the deleted profile is named as not written.
// While waiting, the refusal is told once: a further edit after the user closed the
// message brings no message back.
TEST_F(StoresWithoutTheFolderLock, TwoProgramsThatWaitedEachMakeTheirEditsOnTheOthersSave)
{
    const QList<QUuid> ids = furnishProfiles(tmp.path(), files, 8);
    auto first = start(EROFS);
    auto second = start(EROFS);
    for (const int i : {1, 3}) {
        first->store->clearPersistenceMessage();
        first->store->setProfileConfigEnabled(ProfileSelection::app(ids.at(i)), true);
        EXPECT_TRUE(first->store->persistenceMessage().isNull()) << "told once, at the start";
    }
    first->store->deleteAppProfile(ids.at(7));
    for (const int i : {2, 4, 7})
        second->store->setProfileConfigEnabled(ProfileSelection::app(ids.at(i)), true);
    EXPECT_EQ(switches(bindingsOnDisk()), "00000000");

    first->lockFault = 0;
    second->lockFault = 0;
    first->fireRetry();
    ASSERT_TRUE(first->tookUp());
    second->fireRetry();
    ASSERT_FALSE(second->claim->isHeld());
    EXPECT_EQ(switches(bindingsOnDisk()), "0101000");
    EXPECT_EQ(switches(first->store->appProfileBindings()), "0101000");

    first->claim->release();
    second->fireRetry();
    ASSERT_TRUE(second->claim->isHeld());
    ASSERT_TRUE(second->tookUp());
    EXPECT_EQ(switches(bindingsOnDisk()), "0111100");
    EXPECT_EQ(switches(second->store->appProfileBindings()), "0111100");
    EXPECT_TRUE(QDir(data()).entryList({"*.changed-*"}, QDir::Files).isEmpty()) << entries(data()).join(' ').toStdString();
    EXPECT_TRUE(second->store->persistenceMessage().contains(ConfigStore::editsNotWrittenText({path("app-profiles.json")})))
        << second->store->persistenceMessage().toStdString();
}

// A configuration saved from the window while waiting is made once the lock is held unless
// a file it replaces changed meanwhile. Words of the tidy that moved no file (a quit during
// an import, told now) do not stop it; when only the notes file changed, the edit is not
// made, and the words name the configuration's own file too; a write that fails says why.
TEST_F(StoresWithoutTheFolderLock, AWindowSaveMadeWhileWaitingIsMadeUnlessItsFilesChanged)
{
    const struct
    {
        const char *what;
        std::function<void(ConfigStore &)> before; // on the folder, with the lock held
        std::function<void(const QString &)> meanwhile; // to the data folder while waiting
        bool written;
    } cases[] = {
        {"the word of a quit during an import", [](ConfigStore &s) { s.noteImportStoppedAtQuit(); },
         [](const QString &) {}, true},
        {"the notes file rewritten by another program", [](ConfigStore &) {},
         [](const QString &notes) {
             const auto bytes = readFile(notes);
             ASSERT_TRUE(bytes);
             ASSERT_TRUE(QFile::remove(notes));
             QFile f(notes);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(*bytes);
         },
         false},
        {"a folder where its backup copy goes (the write fails)", [](ConfigStore &) {},
         [](const QString &notes) {
             const QString backup = QFileInfo(notes).dir().filePath("config.json.backup");
             QFile::remove(backup);
             ASSERT_TRUE(QDir().mkpath(backup + "/inside"));
         },
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(tmp.path()).removeRecursively();
        {
            auto holder = start(0);
            ASSERT_TRUE(holder->claim->isHeld());
            ASSERT_TRUE(holder->store->saveConfiguration(holder->store->defaultConfiguration(), ProfileSelection::defaultProfile())
                            .isNull());
            c.before(*holder->store);
        }
        auto program = start(EROFS);
        ASSERT_FALSE(program->claim->isHeld());
        EXPECT_TRUE(program->store
                        ->saveConfiguration(withWheelOff(program->store->defaultConfiguration()), ProfileSelection::defaultProfile())
                        .isNull());
        c.meanwhile(path("sticky-notes.json"));
        program->lockFault = 0;
        program->takeTheLock();
        ASSERT_TRUE(configOnDisk());
        EXPECT_EQ(configOnDisk()->wheelEnabled, !c.written);
        EXPECT_EQ(program->store->persistenceMessage().contains("config.json"), !c.written)
            << program->store->persistenceMessage().toStdString();
        // Another program's save is named as such only where the files changed.
        EXPECT_EQ(program->store->persistenceMessage().contains(ConfigStore::editsNotWrittenText({}).left(20)),
                  QString(c.what).startsWith("the notes"))
            << program->store->persistenceMessage().toStdString();
    }
}

// The folder is full: the lock is made (it fits) but the take-up's writes fail. The edits
// stay kept (the window shows them, the disk does not), the words name what is not written
// and never say it is, and the take-up is tried again at the claim's next try, saying
// nothing new while the same files stay unwritten. An edit made meanwhile is kept too.
// Once there is room, everything is written, and that is told once.
TEST_F(StoresWithoutTheFolderLock, ATakeUpThatCannotWriteKeepsTheEditsUntilTheyAreOnDisk)
{
    const QList<QUuid> ids = furnishProfiles(tmp.path(), files, 3);
    auto program = start(ENOSPC);
    ConfigStore &store = *program->store;
    makeThreeEdits(*program, ids);
    fillTheDisk();
    program->lockFault = 0;
    program->takeTheLock();
    EXPECT_EQ(switches(bindingsOnDisk()), "000");
    EXPECT_EQ(switches(store.appProfileBindings()), "101") << "the window shows the edits";
    EXPECT_FALSE(program->wake->settings().mouseWakeEnabled);
    const QString said = store.persistenceMessage();
    EXPECT_TRUE(said.contains(ConfigStore::editsKeptText({path("app-profiles.json"), path("wake-settings.json")})))
        << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("已写入"))) << said.toStdString();
    EXPECT_TRUE(program->written.isEmpty());
    ASSERT_TRUE(program->retry) << "tried again";

    store.setProfileConfigEnabled(ProfileSelection::app(ids.at(1)), true);
    store.clearPersistenceMessage();
    refused = EDQUOT; // the disk's words differ, the files kept are the same
    program->takeTheLock();
    EXPECT_EQ(switches(bindingsOnDisk()), "000");
    EXPECT_TRUE(store.persistenceMessage().isNull()) << "told once: " << store.persistenceMessage().toStdString();
    ASSERT_TRUE(program->retry);

    full = false;
    program->takeTheLock();
    EXPECT_EQ(switches(bindingsOnDisk()), "111");
    EXPECT_EQ(switches(store.appProfileBindings()), "111");
    const auto wake = WheelWakeSettings::decode(*readFile(path("wake-settings.json")));
    ASSERT_TRUE(wake.ok());
    EXPECT_FALSE(wake.value().mouseWakeEnabled);
    EXPECT_EQ(program->written, QStringList{DataFolderClaim::claimedText(path(".kestavon.lock"))});
    EXPECT_FALSE(program->retry) << "nothing left to try";
}

// 300 saves of the window while waiting, a profile's switch and a wake setting flipped 300
// times: what is kept does not grow with them. The take-up writes each file once (the
// latest of each) and the views hear of it once.
TEST_F(StoresWithoutTheFolderLock, ManyEditsWhileWaitingAreOneWriteOfEachFile)
{
    const QList<QUuid> ids = furnishProfiles(tmp.path(), files, 1);
    WakeSettingsStore(KestavonPaths(tmp.path()), nullptr, &files).setMouseWakeEnabled(true);
    auto program = start(EROFS);
    ConfigStore &store = *program->store;
    for (int i = 0; i < 300; ++i) {
        AppConfiguration c = store.configuration(ProfileSelection::defaultProfile());
        c.wheelEnabled = i % 2 == 1;
        ASSERT_TRUE(store.saveConfiguration(c, ProfileSelection::defaultProfile()).isNull());
        store.setProfileConfigEnabled(ProfileSelection::app(ids.first()), i % 2 == 1);
        program->wake->setMouseWakeEnabled(i % 2 == 0);
    }
    QMap<QString, int> writes;
    files.setFaultInjector([&writes](AtomicFileStore::Step s, const QString &p) -> std::optional<FileError> {
        if (s == AtomicFileStore::Step::writeTemporary)
            ++writes[QFileInfo(p).fileName().section(".tmp-", 0, 0)];
        return std::nullopt;
    });
    QObject context;
    int changes = 0;
    QObject::connect(&store, &ConfigStore::changed, &context, [&changes] { ++changes; });
    program->lockFault = 0;
    program->takeTheLock();
    EXPECT_TRUE(configOnDisk() && configOnDisk()->wheelEnabled);
    EXPECT_EQ(switches(bindingsOnDisk()), "1");
    EXPECT_FALSE(WheelWakeSettings::decode(*readFile(path("wake-settings.json"))).value().mouseWakeEnabled);
    for (const QString &name : writes.keys())
        EXPECT_EQ(writes.value(name), 1) << name.toStdString();
    EXPECT_EQ(changes, 1);
}

// A wake setting that normalising changed along with the one the user changed (the mouse
// wake, switched on with the trackpad's off) stays changed when the other is set back:
// what is kept is each setting the change made and its value.
TEST_F(StoresWithoutTheFolderLock, AKeptWakeChangeKeepsWhatItsNormalisingChanged)
{
    WakeSettingsStore(KestavonPaths(tmp.path()), nullptr, &files).setMouseWakeEnabled(false);
    auto program = start(EROFS);
    program->wake->setTrackpadWakeEnabled(false);
    program->wake->setTrackpadWakeEnabled(true);
    ASSERT_TRUE(program->wake->settings().mouseWakeEnabled);
    program->lockFault = 0;
    program->takeTheLock();
    const auto wake = WheelWakeSettings::decode(*readFile(path("wake-settings.json")));
    ASSERT_TRUE(wake.ok());
    EXPECT_TRUE(wake.value().trackpadWakeEnabled);
    EXPECT_TRUE(wake.value().mouseWakeEnabled) << "as the window showed it";
}

// The program quits while edits are still kept: the lock not made yet, a take-up whose
// writes failed, or one that waits to run. The quit tries them once more before the lock
// goes, so that room that came back in the last seconds is used; where there is still none,
// the quit goes on and the words name what was not written.
TEST_F(StoresWithoutTheFolderLock, AQuitWritesTheKeptEditsOnceMore)
{
    const struct
    {
        const char *what;
        std::function<void(ClaimingProgram &)> before; // what happened before the quit, the disk full
        bool room;                                     // at the quit
    } cases[] = {
        {"the lock not made yet", [](ClaimingProgram &) {}, true},
        {"a take-up that could not write", [](ClaimingProgram &p) { p.takeTheLock(); }, true},
        {"a take-up that waits to run",
         [](ClaimingProgram &p) {
             EXPECT_FALSE(p.store->takeDataFolderLock().isNull());
             EXPECT_TRUE(p.claim->isHeld());
         },
         true},
        {"a disk still full", [](ClaimingProgram &p) { p.takeTheLock(); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(tmp.path()).removeRecursively();
        const QList<QUuid> ids = furnishProfiles(tmp.path(), files, 3);
        auto program = start(ENOSPC);
        ConfigStore &store = *program->store;
        makeThreeEdits(*program, ids);
        full = true;
        fillTheDisk();
        program->lockFault = 0;
        c.before(*program);
        EXPECT_EQ(switches(bindingsOnDisk()), "000");
        full = !c.room;
        store.clearPersistenceMessage();
        program->claim->release();
        files.setFaultInjector({});
        const auto wake = readFile(path("wake-settings.json"));
        EXPECT_EQ(switches(bindingsOnDisk()), c.room ? "101" : "000");
        EXPECT_EQ(wake && !WheelWakeSettings::decode(*wake).value().mouseWakeEnabled, c.room);
        EXPECT_EQ(store.persistenceMessage().contains("app-profiles.json、wake-settings.json"), !c.room)
            << store.persistenceMessage().toStdString();
        EXPECT_FALSE(QFile::exists(path(".kestavon.lock")));
    }
}
