// User journey: backup. From the general settings the user makes a full backup, then
// restores it on an empty data folder (a new computer): the gesture there opens the same
// wheel, folder and all.
#include "JourneyDesktop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The folder's sector: the third of the four filled ones (empty slots take no room),
// clockwise from 12 o'clock.
constexpr double folderDegrees = 225;

class JourneyBackup : public JourneyDesktop
{
protected:
    // "设置" in the settings window's top bar opens the general settings.
    bool openGeneralSettings()
    {
        return clickControl(QStringLiteral("设置")) && !waitForWindow(QStringLiteral("^高级设置$")).isEmpty();
    }

    // Closed as a user closes it, through the window manager.
    void closeGeneralSettings()
    {
        const QString id = visibleWindow(QStringLiteral("^高级设置$"));
        if (id.isEmpty())
            return;
        xdo({"windowactivate", "--sync", id});
        key({"alt+F4"});
        waitUntil([this] { return visibleWindow(QStringLiteral("^高级设置$")).isEmpty(); }, 10000);
    }
};

} // namespace

TEST_F(JourneyBackup, FullBackupRestoredOnAnEmptyFolderOpensTheSameWheel)
{
    // The user's own wheel: shortcuts, a note and a folder of two more.
    const QList<ActionItem> actions = {
        WheelDesktop::shortcut("复制", "cmd+c"), WheelDesktop::shortcut("粘贴", "cmd+v"),
        WheelDesktop::note("待办", "买牛奶"), WheelDesktop::shortcut("全选", "cmd+a"),
        WheelDesktop::shortcut("撤销", "cmd+z")};
    WheelFolder folder;
    folder.id = QUuid::createUuid();
    folder.label = QStringLiteral("编辑");
    folder.icon = QStringLiteral("folder.fill");
    folder.slotIDs = {actions[3].id, actions[4].id};
    ASSERT_TRUE(startJourney([&](const QString &dir) {
        WheelDesktop::writeConfiguration(dir + "/config.json", actions,
                                         {actions[0].id, actions[1].id, std::nullopt, folder.id, actions[2].id},
                                         {folder}, QStringLiteral("我的轮盘"));
    }));
    const QImage mine = wheelPicture();
    ASSERT_FALSE(mine.isNull()) << "the wheel did not open";
    // Resting on the folder's sector opens its ring.
    const QImage mineFolder = wheelPicture(folderDegrees, 90);

    // 1. "设置" > "备份本机配置": saved where the user types, readable by the user alone.
    const QString file = home.path() + QStringLiteral("/backups/kestavon-backup.json");
    QDir().mkpath(QFileInfo(file).absolutePath());
    ASSERT_TRUE(openGeneralSettings());
    ASSERT_TRUE(clickControl(QStringLiteral("备份本机配置"), QStringLiteral("push button")));
    ASSERT_TRUE(answerFilePanel(QStringLiteral("备份本机配置（包含全部设置）"), file));
    ASSERT_TRUE(confirmAlert(QStringLiteral("本机完整配置已备份")));
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_EQ(QFileInfo(file).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
    closeGeneralSettings();

    // 2. An empty data folder: the program starts with its default wheel.
    ASSERT_TRUE(restartOnFreshFolders(QStringLiteral("first")));
    EXPECT_GT(pictureDifference(wheelPicture(), mine), 0.01) << "an empty folder already shows the user's wheel";

    // 3. "恢复本机配置" from the file: the gesture opens the user's wheel again.
    ASSERT_TRUE(openGeneralSettings());
    ASSERT_TRUE(clickControl(QStringLiteral("恢复本机配置"), QStringLiteral("push button")));
    ASSERT_TRUE(answerFilePanel(QStringLiteral("恢复本机配置（包含全部设置）"), file));
    ASSERT_TRUE(confirmAlert(QStringLiteral("本机完整配置已恢复")));
    closeGeneralSettings();
    EXPECT_LT(pictureDifference(wheelPicture(), mine), 0.002) << "the restored wheel is not the backed-up one";
    EXPECT_LT(pictureDifference(wheelPicture(folderDegrees, 90), mineFolder), 0.002)
        << "the restored folder is not the backed-up one";
}
