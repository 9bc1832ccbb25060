// User journey: presets. In the wheel editor the user creates a preset and switches back;
// the wheel the gesture opens follows. The preset is exported as a shareable file and
// imported on a second data folder, where the gesture opens the same wheel. A file with a
// label far longer than any sector shows imports without stopping the program; a file past
// the import's size bound is refused.
#include "JourneyDesktop.h"

#include "model/AppConfiguration.h"
#include "model/WheelConfigurationExport.h"
#include "model/WheelPreset.h"

#include <QDir>
#include <QFile>

namespace {

QString activePresetName(const QString &dataDirectory)
{
    const AppConfiguration c = savedConfiguration(dataDirectory);
    return c.wheelPresets.isEmpty() ? QString() : c.activeWheelPreset().name;
}

class JourneyPresets : public JourneyDesktop
{
protected:
    // Waits until the saved configuration's active preset is name.
    bool activePresetBecomes(const QString &name)
    {
        return waitUntil([&] { return activePresetName(dataDirectory()) == name; }, 10000);
    }
};

} // namespace

TEST_F(JourneyPresets, CreatedSwitchedExportedAndImportedOnASecondFolder)
{
    // The user's wheel: shortcuts and a phrase, all of which travel in a shareable preset
    // (none of them among the actions a fresh folder starts with, which an import reuses).
    ActionItem phrase = WheelDesktop::note("问候", "unused");
    phrase.type = ActionType::text;
    phrase.content = QStringLiteral("你好，世界");
    phrase.icon = QStringLiteral("text.bubble");
    const QList<ActionItem> actions = {WheelDesktop::shortcut("查找", "cmd+f"), WheelDesktop::shortcut("新窗口", "cmd+n"),
                                       WheelDesktop::shortcut("关闭", "cmd+w"), phrase};
    ASSERT_TRUE(startJourney([&](const QString &dir) {
        WheelDesktop::writeConfiguration(dir + "/config.json", actions,
                                         {actions[0].id, std::nullopt, actions[1].id, actions[2].id, std::nullopt,
                                          actions[3].id},
                                         {}, QStringLiteral("办公"));
    }));
    const QImage office = wheelPicture();
    ASSERT_FALSE(office.isNull()) << "the wheel did not open";

    // 1. "编辑预设" > "新建预设": a new, empty preset is active and the wheel is empty.
    // ("重命名预设", then past the separator "新建预设")
    ASSERT_TRUE(chooseMenuEntry(QStringLiteral("编辑预设"), 2));
    ASSERT_TRUE(waitUntil([&] { return savedConfiguration(dataDirectory()).wheelPresets.size() == 2; }, 10000))
        << "the new preset was not saved";
    const QString created = activePresetName(dataDirectory());
    EXPECT_NE(created, QStringLiteral("办公"));
    const QImage empty = wheelPicture();
    EXPECT_GT(pictureDifference(empty, office), 0.01) << "the new preset opens the old wheel";

    // 2. The chip's menu switches back: the wheel is the first one again.
    ASSERT_TRUE(chooseMenuEntry(QStringLiteral("切换轮盘预设"), 1)); // the presets in order: "办公" first
    ASSERT_TRUE(activePresetBecomes(QStringLiteral("办公")));
    EXPECT_LT(pictureDifference(wheelPicture(), office), 0.002) << "switching back did not bring the wheel back";

    // 3. "导出预设" saves the shareable file where the user types it.
    const QString file = home.path() + QStringLiteral("/shared/office-preset.json");
    QDir().mkpath(home.path() + QStringLiteral("/shared"));
    ASSERT_TRUE(clickControl(QStringLiteral("导出预设"), QStringLiteral("push button")));
    ASSERT_TRUE(answerFilePanel(QStringLiteral("导出预设（只含快捷键、快捷输入、监视器）"), file));
    ASSERT_TRUE(confirmAlert(QStringLiteral("可分享预设已导出")));
    ASSERT_TRUE(QFile::exists(file));

    // 4. A second data folder: the program starts with its own default wheel.
    ASSERT_TRUE(restartOnFreshFolders(QStringLiteral("first")));
    const QImage fresh = wheelPicture();
    EXPECT_GT(pictureDifference(fresh, office), 0.01) << "a fresh folder already shows the exported wheel";

    // 5. "导入预设" adds the preset as "导入" and makes it the active one: the gesture opens
    // the same sectors (the centre shows the new preset's name).
    ASSERT_TRUE(clickControl(QStringLiteral("导入预设"), QStringLiteral("push button")));
    ASSERT_TRUE(answerFilePanel(QStringLiteral("导入预设"), file));
    ASSERT_TRUE(confirmAlert(QStringLiteral("可分享预设导入完成")));
    ASSERT_TRUE(activePresetBecomes(QStringLiteral("导入")));
    const QImage imported = wheelPicture();
    EXPECT_LT(pictureDifference(imported, office, centreLabelRadius), 0.002)
        << "the imported sectors are not the exported ones";
    EXPECT_GT(pictureDifference(imported, office), pictureDifference(imported, office, centreLabelRadius))
        << "the centre does not name the imported preset";
}

// A shareable preset file of 5 MB (one text of that length): past the import's size
// bound, so the window says so, naming the bound, and the saved configuration stays as
// it was; the window keeps answering.
TEST_F(JourneyPresets, AFilePastTheSizeBoundIsRefusedNamingTheBound)
{
    ASSERT_TRUE(startJourney());
    ActionItem text = WheelDesktop::note(QStringLiteral("长文本"), QString(5 * 1024 * 1024, QLatin1Char('x')));
    text.type = ActionType::text;
    WheelConfigurationExport shared;
    shared.actions = {text};
    shared.layout.sectorCount = 8;
    shared.layout.slotIDs = SlotList(8);
    shared.layout.slotIDs[0] = text.id;
    const QString file = home.path() + QStringLiteral("/shared/large.json");
    QDir().mkpath(home.path() + QStringLiteral("/shared"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(WheelConfigurationExport::encodeJSON(shared));
    }
    const QByteArray before = readFile(dataDirectory() + QStringLiteral("/config.json"));
    ASSERT_FALSE(before.isEmpty());

    ASSERT_TRUE(clickControl(QStringLiteral("导入预设"), QStringLiteral("push button")));
    ASSERT_TRUE(answerFilePanel(QStringLiteral("导入预设"), file));
    ASSERT_TRUE(confirmAlert(QStringLiteral("导入失败：预设文件超过 4 MiB（4,194,304 字节）的大小上限。")));
    EXPECT_TRUE(waitForControl(QStringLiteral("动作列表")).has_value()) << "the window stopped answering";
    EXPECT_TRUE(stopProgram()) << "the program did not quit";
    EXPECT_EQ(readFile(dataDirectory() + QStringLiteral("/config.json")), before);
}

// A shareable preset file from someone else whose action has a label of 100,000
// characters: it imports, the settings window and the wheel keep answering, and the
// program still quits when the session asks it to.
TEST_F(JourneyPresets, AFileWithAHugeLabelImportsAndTheProgramKeepsAnswering)
{
    ASSERT_TRUE(startJourney());
    const ActionItem huge = WheelDesktop::shortcut(QString(100'000, QLatin1Char('W')), "cmd+k");
    WheelConfigurationExport shared;
    shared.actions = {huge};
    shared.layout.sectorCount = 8;
    shared.layout.slotIDs = SlotList(8);
    shared.layout.slotIDs[0] = huge.id;
    const QString file = home.path() + QStringLiteral("/shared/huge-label.json");
    QDir().mkpath(home.path() + QStringLiteral("/shared"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(WheelConfigurationExport::encodeJSON(shared));
    }

    ASSERT_TRUE(clickControl(QStringLiteral("导入预设"), QStringLiteral("push button")));
    ASSERT_TRUE(answerFilePanel(QStringLiteral("导入预设"), file));
    ASSERT_TRUE(confirmAlert(QStringLiteral("可分享预设导入完成"))) << "the window stopped answering";
    ASSERT_TRUE(activePresetBecomes(QStringLiteral("导入")));
    ASSERT_EQ(savedSectorLabel(0).size(), 100'000) << "the label was not kept as stored";
    // The window still answers: its controls can be read.
    EXPECT_TRUE(waitForControl(QStringLiteral("动作列表")).has_value()) << "the window stopped answering";
    EXPECT_FALSE(wheelPicture().isNull()) << "the wheel did not open";
    EXPECT_TRUE(stopProgram()) << "the program did not quit";
}
