/*
 * Exercises the loading, changing and restoring of the wheel's wake settings, kept in
 * wake-settings.json. WakeSettingsStore reads the file when it is built, normalises the values,
 * and saves and signals real changes. Its problems are reported through the ConfigStore it is
 * given, so the tests look for messages there.
 */
#include "model/ConfigStore.h"
#include "model/WakeSettingsStore.h"

#include "ModelFiles.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using namespace modeltest;

namespace {

class WakeSettingsStorage : public ::testing::Test
{
protected:
    QTemporaryDir tmp;
    AtomicFileStore files;
    // Uses tmp and files, so it must stay declared after them: members are initialised in the
    // order of declaration.
    std::unique_ptr<ConfigStore> config{std::make_unique<ConfigStore>(KestavonPaths(tmp.path()), &files)};
    QString file() const { return tmp.path() + "/Kestavon/wake-settings.json"; }
    std::unique_ptr<WakeSettingsStore> start()
    {
        return std::make_unique<WakeSettingsStore>(KestavonPaths(tmp.path()), config.get(), &files);
    }
};

} // namespace

TEST_F(WakeSettingsStorage, MissingFileGivesDefaultsWrittenAtOnce)
{
    auto store = start();
    EXPECT_EQ(store->settings(), WheelWakeSettings());
    EXPECT_EQ(readFile(file()), WheelWakeSettings().encoded());
    EXPECT_EQ(mode(file()), 0600);
    // A missing file is a normal first start and not a problem to report.
    EXPECT_TRUE(config->persistenceMessage().isNull());
}

TEST_F(WakeSettingsStorage, LoadedSettingsAreNormalisedButNotWrittenBack)
{
    // Both ways to wake are off, the button number is not accepted and unboundedWheelTrigger is
    // absent. Loading turns the mouse back on, picks the middle button and fills in true.
    const QByteArray stored = R"({"mouseWakeEnabled": false, "mouseButton": 7, "trackpadWakeEnabled": false, "modifierMask": 0})";
    writeFile(file(), stored);
    auto store = start();
    EXPECT_TRUE(store->settings().mouseWakeEnabled);
    EXPECT_EQ(store->settings().mouseButton, WheelMouseButton::middle);
    EXPECT_FALSE(store->settings().trackpadWakeEnabled);
    // With the trackpad off, an empty mask is kept. In the setters' test the trackpad is on, and 0
    // becomes the default mask.
    EXPECT_EQ(store->settings().modifierMask, 0u);
    EXPECT_TRUE(store->settings().unboundedWheelTrigger);
    EXPECT_EQ(readFile(file()), stored);
}

TEST_F(WakeSettingsStorage, DamagedFiles)
{
    writeFile(file(), "{oops");
    writeFile(file() + ".backup", WheelWakeSettings().encoded());
    // The returned store is dropped at once; the message outlives it in config.
    start();
    EXPECT_TRUE(config->persistenceMessage().startsWith(
        QStringLiteral("已从备份恢复 wake-settings.json，损坏文件保留为 wake-settings.corrupt-")));
    EXPECT_EQ(readFile(file()), WheelWakeSettings().encoded());

    writeFile(file(), "{oops");
    // Valid JSON, but an array cannot serve as settings, so the backup fails as well. Defaults are
    // then used in memory and, unlike for a missing file, not written.
    writeFile(file() + ".backup", "[]");
    auto store = start();
    EXPECT_EQ(store->settings(), WheelWakeSettings());
    EXPECT_EQ(config->persistenceMessage(), QStringLiteral("无法读取 wake-settings.json 及其备份，已保留原文件。"));
    EXPECT_EQ(readFile(file()), QByteArray("{oops"));
}

TEST_F(WakeSettingsStorage, SettersSaveAndAnnounceOnlyRealChanges)
{
    auto store = start();
    QSignalSpy changed(store.get(), &WakeSettingsStore::wakeSettingsDidChange);
    const QByteArray before = *readFile(file());

    store->setMouseWakeEnabled(true);
    store->setModifierMask(0); // normalises back to the current 0x60000
    store->setMouseButton(WheelMouseButton::middle);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(readFile(file()), before);
    // No backup copy shows that no save ran, even one with equal bytes.
    EXPECT_FALSE(AtomicFileStore::exists(file() + ".backup"));

    store->setMouseWakeEnabled(false);
    EXPECT_EQ(changed.count(), 1);
    store->setTrackpadWakeEnabled(false); // forces mouse wake back on
    // Mouse and trackpad both change, but in one step with one signal.
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(store->settings().mouseWakeEnabled);
    // Normalising turns the mouse on again, which equals the current state, so the setter ends
    // without a save.
    store->setMouseWakeEnabled(false); // would leave no way: nothing happens
    EXPECT_EQ(changed.count(), 2);
    store->setUnboundedWheelTrigger(false);
    store->setMouseButton(WheelMouseButton::sideForward);
    EXPECT_EQ(changed.count(), 4);
    const auto onDisk = WheelWakeSettings::decode(*readFile(file()));
    ASSERT_TRUE(onDisk.ok());
    EXPECT_EQ(onDisk.value(), store->settings());

    WheelWakeSettings restored;
    restored.modifierMask = 0x1;
    // The prepared write carries the normalised settings, not the raw ones. Mask 0x1 has already
    // become the default here.
    const auto prepared = store->prepareRestore(restored);
    EXPECT_EQ(prepared.settings.modifierMask, WheelWakeSettings::kDefaultModifierMask);
    EXPECT_EQ(prepared.write.destination, file());
    EXPECT_EQ(prepared.write.data, prepared.settings.encoded());
    store->applyRestoredSettings(prepared.settings);
    EXPECT_EQ(store->settings(), prepared.settings);
    EXPECT_EQ(changed.count(), 5);
}

TEST_F(WakeSettingsStorage, SaveFailureIsReported)
{
    // The hook is set after this, so the first write of the defaults succeeds.
    auto store = start();
    files.setFaultInjector([](AtomicFileStore::Step s, const QString &p) -> std::optional<FileError> {
        if (s == AtomicFileStore::Step::rename && p.endsWith("wake-settings.json"))
            return FileError(FileError::Operation::replace, p, EROFS);
        return std::nullopt;
    });
    store->setUnboundedWheelTrigger(false);
    // The new value stays in effect in memory although it did not reach the file.
    EXPECT_FALSE(store->settings().unboundedWheelTrigger);
    EXPECT_TRUE(config->persistenceMessage().startsWith(QStringLiteral("保存 wake-settings.json 失败：")));
}
