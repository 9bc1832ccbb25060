#include "model/ConfigStore.h"
#include "model/DataFolderClaim.h"
#include "model/JsonFields.h"
#include "model/WakeSettingsStore.h"
#include "support/ManualDebounceTimer.h"

#include "ModelFiles.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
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
    }
    void fireRetry()
    {
        ASSERT_TRUE(retry) << "no retry is waiting";
        std::exchange(retry, nullptr)();
    }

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

    // The user's edits: refused for now (the draft stays pending), kept in memory.
    EXPECT_EQ(store.saveConfiguration(withWheelOff(store.defaultConfiguration()), ProfileSelection::defaultProfile()),
              refusal);
    const std::optional<QUuid> profile = store.addAppProfile("org.example.Editor", "Editor");
    ASSERT_TRUE(profile);
    store.setProfileConfigEnabled(ProfileSelection::app(*profile), true);
    program->wake->setMouseWakeEnabled(false);
    EXPECT_FALSE(store.defaultConfiguration().wheelEnabled);
    EXPECT_TRUE(filesBelow(data()).isEmpty()) << filesBelow(data()).keys().join(' ').toStdString();
    EXPECT_EQ(store.persistenceMessage(), refusal) << "told once, not at every write";

    program->lockFault = 0;
    program->fireRetry();
    ASSERT_TRUE(program->claim->isHeld());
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
    EXPECT_EQ(store.persistenceMessage(), DataFolderClaim::claimedText(path(".kestavon.lock")));
}

// The lock is tried before each write too: the first write after the folder can take it
// writes, and only after the folder was tidied (a temporary file a crash left goes first).
// Without the lock a load repairs nothing: a damaged file and its backup copy stay as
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
    AppConfiguration edited = store.defaultConfiguration();
    edited.wheelEnabled = true;
    EXPECT_TRUE(store.saveConfiguration(edited, ProfileSelection::defaultProfile()).isNull())
        << store.persistenceMessage().toStdString();
    EXPECT_TRUE(program->claim->isHeld());
    EXPECT_FALSE(QFile::exists(stray));
    ASSERT_TRUE(configOnDisk());
    EXPECT_TRUE(configOnDisk()->wheelEnabled);
}

// Two programs on one data folder, neither able to make the lock at first (another login
// with its own runtime folder, a read-only folder made writable later): only the first
// to take it writes. The other keeps trying, says at once that the folder is in use and
// by whom, writes nothing while the first runs (its edits stay its own), and takes the
// folder over once the first has ended: what the first wrote since is kept aside, not
// written over.
TEST_F(StoresWithoutTheFolderLock, OfTwoProgramsOnlyTheOneHoldingTheLockWrites)
{
    auto first = start(EROFS);
    auto second = start(EROFS);
    first->lockFault = 0;
    second->lockFault = 0;
    first->fireRetry();
    ASSERT_TRUE(first->claim->isHeld());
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
    EXPECT_FALSE(second->store->saveConfiguration(secondEdit, ProfileSelection::defaultProfile()).isNull());
    second->wake->setMouseWakeEnabled(false);
    EXPECT_EQ(readFile(path("config.json")), firsts);
    second->fireRetry();
    EXPECT_FALSE(second->claim->isHeld());
    EXPECT_EQ(readFile(path("config.json")), firsts);

    // The first ends; it writes nothing more.
    first->claim->release();
    EXPECT_FALSE(first->claim->refusal().isNull());
    second->fireRetry();
    ASSERT_TRUE(second->claim->isHeld());
    ASSERT_TRUE(configOnDisk());
    EXPECT_EQ(configOnDisk()->actions.size(), secondEdit.actions.size());
    const QStringList changed = QDir(data()).entryList({"config.changed-*.json"}, QDir::Files);
    ASSERT_EQ(changed.size(), 1) << entries(data()).join(' ').toStdString();
    EXPECT_EQ(readFile(path(changed.first())), firsts);
}
