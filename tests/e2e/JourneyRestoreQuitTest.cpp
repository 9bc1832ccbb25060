// The session ends (SIGTERM) while "恢复本机配置" writes a large backup: the program ends
// without waiting for the restore, cleanly, and the data folder is then wholly what it was
// before the restore, never a mix of the two. What the quit left to the next start is
// told there as a restore stopped by the quit, never as a crash.
#include "JourneyDesktop.h"

#include "model/ConfigStore.h"
#include "model/JsonFields.h"
#include "model/KestavonFullBackup.h"
#include "model/WakeSettingsStore.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cstdio>

namespace {

KestavonFullBackup restoreQuitBackup(int count, const QString &prefix)
{
    QList<KestavonBackupAppProfile> profiles;
    for (int i = 0; i < count; ++i) {
        AppConfiguration c = ConfigStore::newDefaultConfiguration();
        c.renamePreset(c.activeWheelPresetID, prefix + QString::number(i));
        profiles.append({AppProfileBinding{JsonFields::newUUID(), QStringLiteral("org.example.") + prefix + QString::number(i),
                                           prefix + QString::number(i), true},
                         ConfigStore::normalizedConfiguration(c)});
    }
    return KestavonFullBackup(ConfigStore::normalizedConfiguration(ConfigStore::newDefaultConfiguration()), profiles,
                              {ConfigStore::newDefaultStickyNote()}, WheelWakeSettings());
}

class JourneyRestoreQuit : public JourneyDesktop
{
};

} // namespace

TEST_F(JourneyRestoreQuit, SigtermDuringARestoreEndsTheProgramAndLeavesTheFolderWhollyOld)
{
    // The folder in use holds 8 profiles; the backup 5,000 others.
    QList<AppProfileBinding> before;
    ASSERT_TRUE(startJourney([&](const QString &dataDirectory) {
        const KestavonPaths paths(QFileInfo(dataDirectory).path());
        AtomicFileStore files;
        ConfigStore store(paths, &files);
        WakeSettingsStore wake(paths, &store, &files);
        ASSERT_EQ(store.restoreFullBackup(restoreQuitBackup(8, QStringLiteral("旧")), wake), std::nullopt);
        before = store.appProfileBindings();
    }));
    const QString file = home.path() + QStringLiteral("/large-backup.json");
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_GT(out.write(KestavonFullBackup::encodeJSON(restoreQuitBackup(5000, QStringLiteral("新")))), 0);
    }

    ASSERT_TRUE(clickControl(QStringLiteral("设置")));
    ASSERT_FALSE(waitForWindow(QStringLiteral("^高级设置$")).isEmpty());
    ASSERT_TRUE(clickControl(QStringLiteral("恢复本机配置"), QStringLiteral("push button")));
    ASSERT_TRUE(answerFilePanel(QStringLiteral("恢复本机配置（包含全部设置）"), file));
    // The restore is writing: its journal is in the data folder.
    const QString journal = dataDirectory() + QStringLiteral("/.kestavon-batch.journal");
    QDeadlineTimer deadline(120000);
    while (!QFile::exists(journal) && !deadline.hasExpired())
        QThread::msleep(2);
    ASSERT_TRUE(QFile::exists(journal)) << "the restore never began to write";

    // The session ends: the program quits cleanly without finishing the restore.
    ASSERT_TRUE(stopProgram()) << programLog().toStdString();
    // Whether the restore had put everything back before the end (then nothing is left to
    // tell), or the end came first and left the rest to the next start.
    const bool leftToTheNextStart = QFile::exists(journal);
    std::printf("the restore was %s\n", leftToTheNextStart ? "left to the next start" : "put back before the end");

    // What the next start finds: the old profiles, whole, and nothing of the restore.
    const KestavonPaths paths(QFileInfo(dataDirectory()).path());
    AtomicFileStore files;
    ConfigStore store(paths, &files);
    EXPECT_EQ(store.appProfileBindings(), before);
    for (const AppProfileBinding &b : before)
        EXPECT_TRUE(store.configuration(ProfileSelection::app(b.id)).activeWheelPreset().name.startsWith(QStringLiteral("旧")));
    QStringList profileFiles = QDir(store.profilesDirectory()).entryList({QStringLiteral("*.json")}, QDir::Files);
    EXPECT_EQ(profileFiles.size(), before.size()) << "no profile of the backup was left behind";
    EXPECT_FALSE(QFile::exists(journal));
    EXPECT_FALSE(QFile::exists(dataDirectory() + QStringLiteral("/.kestavon-batch.done")));
    EXPECT_FALSE(QFile::exists(dataDirectory() + QStringLiteral("/.kestavon-batch.quit")));
    const QString stoppedByTheQuit = QStringLiteral("上次恢复完整配置备份时程序退出，恢复已停止，配置已保持恢复前的内容。");
    if (leftToTheNextStart) {
        EXPECT_TRUE(store.startUpMessages().contains(stoppedByTheQuit)) << store.startUpMessages().join('|').toStdString();
    }
    for (const QString &message : store.startUpMessages())
        EXPECT_FALSE(message.contains(QStringLiteral("意外退出"))) << message.toStdString();
}
