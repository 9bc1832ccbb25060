// The session ends (SIGTERM) while "恢复本机配置" writes a large backup: the program ends
// without waiting for the restore, cleanly, and the data folder is then wholly what it was
// before the restore, never a mix of the two. What the quit left to the next start is
// told there as a restore stopped by the quit, never as a crash. The same after a kill -9
// in the middle of the renames, once a sync tool has rewritten a file of the folder with
// its own bytes under a new inode. And the session ending while "导入预设" reads a large
// preset file: nothing of it is written, and the next start tells it as it tells a
// restore that the quit stopped.
#include "JourneyDesktop.h"

#include "model/ConfigStore.h"
#include "model/JsonFields.h"
#include "model/KestavonFullBackup.h"
#include "model/WakeSettingsStore.h"
#include "model/WheelConfigurationExport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <csignal>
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
protected:
    // The folder in use holds 8 profiles (their bindings go into `before`); "设置" >
    // "恢复本机配置" of a backup file of 5,000 others.
    bool restoreALargeBackup(QList<AppProfileBinding> &before)
    {
        if (!startJourney([&](const QString &dataDirectory) {
                const KestavonPaths paths(QFileInfo(dataDirectory).path());
                AtomicFileStore files;
                ConfigStore store(paths, &files);
                WakeSettingsStore wake(paths, &store, &files);
                if (!store.restoreFullBackup(restoreQuitBackup(8, QStringLiteral("旧")), wake))
                    before = store.appProfileBindings();
            })
            || before.size() != 8)
            return false;
        const QString file = home.path() + QStringLiteral("/large-backup.json");
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly)
            || out.write(KestavonFullBackup::encodeJSON(restoreQuitBackup(5000, QStringLiteral("新")))) <= 0)
            return false;
        out.close();
        return clickControl(QStringLiteral("设置")) && !waitForWindow(QStringLiteral("^高级设置$")).isEmpty()
               && clickControl(QStringLiteral("恢复本机配置"), QStringLiteral("push button"))
               && answerFilePanel(QStringLiteral("恢复本机配置（包含全部设置）"), file);
    }
};

} // namespace

TEST_F(JourneyRestoreQuit, SigtermDuringARestoreEndsTheProgramAndLeavesTheFolderWhollyOld)
{
    // The folder in use holds 8 profiles; the backup 5,000 others.
    QList<AppProfileBinding> before;
    ASSERT_TRUE(restoreALargeBackup(before));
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

// A kill -9 while the restore puts its files in place, then a sync client rewrites
// app-profiles.json.backup with the same bytes (`cp f f.sync; mv f.sync f`): the next start
// puts back the old bindings with the old profiles (or, when the kill came after the restore
// took effect, keeps the new ones), says which in its alert, and the start after says nothing.
TEST_F(JourneyRestoreQuit, AKilledRestoreThenASyncedBackupCopyIsWhollyOldAtTheNextStart)
{
    QList<AppProfileBinding> before;
    ASSERT_TRUE(restoreALargeBackup(before));
    // The restore has put the new bindings in place: the kill comes in the middle of the
    // renames of the profiles that follow them.
    const QString bindings = dataDirectory() + QStringLiteral("/app-profiles.json");
    const qint64 pid = programPid();
    ASSERT_NE(pid, 0);
    QDeadlineTimer deadline(120000);
    while (!readFile(bindings).contains("org.example.新") && !deadline.hasExpired())
        QThread::msleep(1);
    ASSERT_EQ(::kill(pid_t(pid), SIGKILL), 0);
    ASSERT_TRUE(waitUntil([this] { return programPid() == 0; }, 30000));
    const bool pending = QFile::exists(dataDirectory() + QStringLiteral("/.kestavon-batch.journal"));
    std::printf("the kill came %s\n", pending ? "while the files were put in place" : "after the restore took effect");

    // The sync client.
    const QString backupCopy = bindings + QStringLiteral(".backup");
    ASSERT_TRUE(QFile::copy(backupCopy, backupCopy + QStringLiteral(".sync")));
    ASSERT_EQ(::rename(QFile::encodeName(backupCopy + QStringLiteral(".sync")).constData(),
                       QFile::encodeName(backupCopy).constData()),
              0);

    // The next start, its settings window shown by a second start.
    ASSERT_TRUE(startProgram());
    ASSERT_EQ(run(QStringLiteral(KESTAVON_BINARY), {}, nullptr, 30000), 0);
    ASSERT_FALSE(waitForWindow(QStringLiteral("^Kestavon$"), 20000).isEmpty());
    const QString told = pending ? QStringLiteral("程序意外退出，配置已保持恢复前的内容")
                                 : QStringLiteral("上次恢复的完整配置备份已全部写入并生效");
    EXPECT_TRUE(waitForText(told).has_value()) << programLog().toStdString();
    EXPECT_TRUE(programLog().contains(told)) << programLog().toStdString();
    EXPECT_FALSE(programLog().contains(QStringLiteral("已撤销"))) << programLog().toStdString();
    ASSERT_TRUE(confirmAlert(QStringLiteral("配置存储")));
    ASSERT_TRUE(stopProgram());

    // One generation of bindings and profile files: each binding has its file, and no
    // profile file is left without a binding.
    const KestavonPaths paths(QFileInfo(dataDirectory()).path());
    AtomicFileStore files;
    ConfigStore store(paths, &files);
    EXPECT_EQ(store.startUpMessages(), QStringList()) << "the start after says nothing more";
    if (pending) {
        EXPECT_EQ(store.appProfileBindings(), before);
    }
    EXPECT_EQ(store.appProfileBindings().size(), pending ? 8 : 5000);
    QStringList profileFiles = QDir(store.profilesDirectory()).entryList({QStringLiteral("*.json")}, QDir::Files);
    EXPECT_EQ(profileFiles.size(), store.appProfileBindings().size());
    for (const AppProfileBinding &b : store.appProfileBindings())
        EXPECT_TRUE(QFile::exists(store.profileURL(b.id))) << b.displayName.toStdString();
}

// SIGTERM just after "导入预设" took a preset file near its 4 MiB bound (thousands of texts
// to merge): the program ends, the import writes nothing, and the next start says that the
// quit stopped it, once. An import that was taken in before the end is saved, and nothing
// is told.
TEST_F(JourneyRestoreQuit, SigtermDuringAnImportWritesNothingAndIsToldAtTheNextStart)
{
    ASSERT_TRUE(startJourney());
    WheelConfigurationExport preset;
    for (int i = 0; i < 11000; ++i)
        preset.actions.append(WheelDesktop::note(QStringLiteral("文本 %1").arg(i), QStringLiteral("内容 %1 ").arg(i).repeated(8)));
    for (ActionItem &a : preset.actions)
        a.type = ActionType::text;
    preset.layout.sectorCount = 8;
    preset.layout.slotIDs = SlotList(8);
    preset.layout.slotIDs[0] = preset.actions.first().id;
    const QString file = home.path() + QStringLiteral("/large-preset.json");
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_GT(out.write(WheelConfigurationExport::encodeJSON(preset)), 3'000'000);
    }
    const QString config = dataDirectory() + QStringLiteral("/config.json");
    const QByteArray before = readFile(config);

    ASSERT_TRUE(clickControl(QStringLiteral("导入预设"), QStringLiteral("push button")));
    ASSERT_TRUE(answerFilePanel(QStringLiteral("导入预设"), file));
    ASSERT_TRUE(stopProgram()) << programLog().toStdString();
    const bool imported = savedConfiguration(dataDirectory()).wheelPresets.size() > 1;
    std::printf("the quit came %s\n", imported ? "after the import was taken in" : "while the import ran");

    const QString stopped = QStringLiteral("上次导入预设时程序退出，导入已停止，配置已保持导入前的内容；如仍需要，请再次导入。");
    const KestavonPaths paths(QFileInfo(dataDirectory()).path());
    AtomicFileStore files;
    {
        ConfigStore store(paths, &files);
        EXPECT_EQ(store.startUpMessages(), imported ? QStringList() : QStringList{stopped});
    }
    if (!imported) {
        EXPECT_EQ(readFile(config), before) << "nothing of the import was written";
    }
    ConfigStore again(paths, &files);
    EXPECT_EQ(again.startUpMessages(), QStringList()) << "told once";
}
