// User journey: a disk that refuses a save for a while. The settings window's automatic
// save fails (a folder stands where the backup copy of config.json goes), the user answers
// the "配置存储" alert and makes room; closing the window, or quitting, then writes the
// edit, and the next start shows it. And a sync tool that rewrites the data folder's lock
// with its own bytes while the program runs.
#include "JourneyDesktop.h"

#include "model/AppConfiguration.h"
#include "model/WheelPreset.h"

#include <QDir>
#include <QFile>

#include <cstdio>

namespace {

class JourneyStorage : public JourneyDesktop
{
protected:
    qsizetype savedPresets() { return savedConfiguration(dataDirectory()).wheelPresets.size(); }
    QString blockedBackup() { return dataDirectory() + QStringLiteral("/config.json.backup"); }

    // A folder where the next save moves the old config.json to.
    bool blockSaving()
    {
        QFile::remove(blockedBackup());
        return QDir().mkpath(blockedBackup());
    }
    bool allowSaving() { return QDir(blockedBackup()).removeRecursively(); }

    // "编辑预设" > "新建预设"; the save fails, the program says so on its standard error
    // and in the "配置存储" alert, which the user answers.
    bool addPresetThatCannotBeSaved()
    {
        const qsizetype said = programLog().count(QStringLiteral("保存 config.json 失败"));
        return chooseMenuEntry(QStringLiteral("编辑预设"), 2)
               && waitUntil([&] { return programLog().count(QStringLiteral("保存 config.json 失败")) > said; }, 15000)
               && confirmAlert(QStringLiteral("配置存储"));
    }
};

} // namespace

TEST_F(JourneyStorage, AnEditWhoseSaveFailedIsWrittenAtCloseAndAtQuit)
{
    const QList<ActionItem> actions = {WheelDesktop::shortcut("查找", "cmd+f")};
    ASSERT_TRUE(startJourney([&](const QString &dir) {
        WheelDesktop::writeConfiguration(dir + "/config.json", actions, {actions[0].id}, {}, QStringLiteral("办公"));
    }));
    ASSERT_EQ(savedPresets(), 1);

    // 1. The save fails; once the disk takes it again, closing the window writes it.
    ASSERT_TRUE(blockSaving());
    ASSERT_TRUE(addPresetThatCannotBeSaved());
    EXPECT_EQ(savedPresets(), 1);
    ASSERT_TRUE(allowSaving());
    const QString window = visibleWindow(QStringLiteral("^Kestavon$"));
    ASSERT_FALSE(window.isEmpty());
    xdo({"windowactivate", "--sync", window});
    key({"alt+F4"});
    EXPECT_TRUE(waitUntil([&] { return savedPresets() == 2; }, 15000)) << "closing the window wrote nothing";

    // 2. Again with the window open (a second start opens it); quitting writes the edit.
    ASSERT_EQ(run(QStringLiteral(KESTAVON_BINARY), {}, nullptr, 30000), 0);
    ASSERT_FALSE(waitForWindow(QStringLiteral("^Kestavon$"), 20000).isEmpty());
    ASSERT_TRUE(blockSaving());
    ASSERT_TRUE(addPresetThatCannotBeSaved());
    EXPECT_EQ(savedPresets(), 2);
    ASSERT_TRUE(allowSaving());
    ASSERT_TRUE(stopProgram());
    const AppConfiguration saved = savedConfiguration(dataDirectory());
    ASSERT_EQ(saved.wheelPresets.size(), 3) << "quitting wrote nothing";

    // 3. The next start reads both edits back and keeps them.
    ASSERT_TRUE(startProgram());
    ASSERT_FALSE(waitForWindow(QStringLiteral("^Kestavon$"), 20000).isEmpty());
    ASSERT_TRUE(waitForControl(QStringLiteral("轮盘扇区"), {}, {}, 20000).has_value());
    ASSERT_TRUE(stopProgram());
    EXPECT_EQ(savedConfiguration(dataDirectory()), saved);
}

// A sync or backup tool rewrites the running program's lock with the same bytes ("cp
// .kestavon.lock x; mv x .kestavon.lock"). The next edit, the wheel switched off in the
// settings window, takes the lock back at once (a line on stderr says so), is written, and
// no alert names the program's own pid as another Kestavon; after SIGTERM it stays.
TEST_F(JourneyStorage, TheProgramsOwnLockRewrittenInPlaceKeepsItsSaves)
{
    ASSERT_TRUE(startJourney());
    const QString lock = dataDirectory() + QStringLiteral("/.kestavon.lock");
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(lock); }, 15000));
    ASSERT_TRUE(savedConfiguration(dataDirectory()).wheelEnabled);
    const QString copy = dataDirectory() + QStringLiteral("/x");
    ASSERT_TRUE(QFile::copy(lock, copy));
    ASSERT_EQ(std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(lock).constData()), 0);

    const QString window = visibleWindow(QStringLiteral("^Kestavon$"));
    ASSERT_FALSE(window.isEmpty());
    xdo({"windowactivate", "--sync", window});
    const auto wheelSwitch = waitForControl(QStringLiteral("启用轮盘"), {}, QStringLiteral("Kestavon"));
    ASSERT_TRUE(wheelSwitch);
    clickAt(wheelSwitch->rect.center());
    EXPECT_TRUE(waitUntil([&] { return !savedConfiguration(dataDirectory()).wheelEnabled; }, 15000))
        << "the switch was not saved: " << programLog().toStdString();
    EXPECT_TRUE(programLog().contains(QStringLiteral("是本程序的锁文件被复制或同步后放回的副本")))
        << programLog().toStdString();
    EXPECT_FALSE(programLog().contains(QStringLiteral("正在使用数据文件夹"))) << programLog().toStdString();
    EXPECT_TRUE(visibleWindow(QStringLiteral("^配置存储$")).isEmpty()) << keepScreenshot("lock-alert").toStdString();
    ASSERT_TRUE(stopProgram());
    EXPECT_FALSE(savedConfiguration(dataDirectory()).wheelEnabled);
    EXPECT_FALSE(QFile::exists(lock));
}
