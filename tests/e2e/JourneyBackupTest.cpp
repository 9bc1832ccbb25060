// User journey: backup. From the general settings the user makes a full backup, then
// restores it on an empty data folder (a new computer): the gesture there opens the same
// wheel, folder and all.
#include "JourneyDesktop.h"

#include "model/AppProfileBinding.h"
#include "model/ConfigStore.h"
#include "model/JsonFields.h"
#include "model/KestavonFullBackup.h"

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

namespace {

// A profile's file whose preset bears the given name.
QByteArray profileNamed(const QString &presetName)
{
    AppConfiguration c = ConfigStore::newDefaultConfiguration();
    c.renamePreset(c.activeWheelPresetID, presetName);
    return ConfigStore::normalizedConfiguration(c).encoded();
}

} // namespace

// The profile column's 删除, then 恢复本机配置 from a backup that holds the same profile:
// the restore writes the profile's file again and leaves the backup copy its deletion left
// (the only copy of the profile's earlier content) where it was.
TEST_F(JourneyBackup, ARestoreAfterDeletingAProfileKeepsTheProfilesBackupCopy)
{
    const AppProfileBinding xterm{QUuid::createUuid(), QStringLiteral("xterm"), QStringLiteral("XTerm"), true};
    const QString profile = QStringLiteral("/profiles/") + JsonFields::uuidText(xterm.id) + QStringLiteral(".json");
    ASSERT_TRUE(startJourney([&](const QString &dir) {
        QDir().mkpath(dir + QStringLiteral("/profiles"));
        QFile bindings(dir + QStringLiteral("/app-profiles.json"));
        QFile now(dir + profile), backup(dir + profile + QStringLiteral(".backup"));
        if (bindings.open(QIODevice::WriteOnly) && now.open(QIODevice::WriteOnly) && backup.open(QIODevice::WriteOnly)) {
            bindings.write(JsonFields::encode(AppProfileBinding::listToJson({xterm})));
            now.write(profileNamed(QStringLiteral("XTerm 现在的")));
            backup.write(profileNamed(QStringLiteral("XTerm 更早的")));
        }
    }));
    // A backup that holds the profile, with other content.
    const QString file = home.path() + QStringLiteral("/backups/with-xterm.json");
    QDir().mkpath(QFileInfo(file).absolutePath());
    {
        const AppConfiguration restored = AppConfiguration::decode(profileNamed(QStringLiteral("XTerm 备份里的"))).value();
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(KestavonFullBackup::encodeJSON(KestavonFullBackup(
            ConfigStore::normalizedConfiguration(ConfigStore::newDefaultConfiguration()), {{xterm, restored}}, {},
            WheelWakeSettings())));
    }

    // 1. The profile's row: its menu's "删除", confirmed.
    const auto row = waitForControl(QStringLiteral("XTerm"), QStringLiteral("list item"));
    ASSERT_TRUE(row) << "no profile row";
    clickAt(row->rect.center(), 3);
    ASSERT_TRUE(clickControl(QStringLiteral("删除"), QStringLiteral("menu item")));
    ASSERT_TRUE(clickControl(QStringLiteral("删除"), QStringLiteral("push button"), QStringLiteral("删除应用配置？")));
    ASSERT_TRUE(waitUntil([&] { return !QFile::exists(dataDirectory() + profile); }, 15000)) << "not deleted";
    // What the deletion left: the profile's last content before its last save.
    const QByteArray left = readFile(dataDirectory() + profile + QStringLiteral(".backup"));
    ASSERT_TRUE(left.contains("XTerm")) << left.toStdString();

    // 2. "设置" > "恢复本机配置" from the backup.
    ASSERT_TRUE(openGeneralSettings());
    ASSERT_TRUE(clickControl(QStringLiteral("恢复本机配置"), QStringLiteral("push button")));
    ASSERT_TRUE(answerFilePanel(QStringLiteral("恢复本机配置（包含全部设置）"), file));
    ASSERT_TRUE(confirmAlert(QStringLiteral("本机完整配置已恢复")));
    closeGeneralSettings();
    EXPECT_TRUE(readFile(dataDirectory() + profile).contains("XTerm 备份里的"));
    EXPECT_EQ(readFile(dataDirectory() + profile + QStringLiteral(".backup")), left)
        << "the restore removed the backup copy the deletion left";
}
