// A user arranges the wheel in the settings window and uses it on another application:
// a shortcut action is made in the library with the add-action sheet (its keys recorded
// from the keyboard), dragged onto a sector of the wheel editor, and a middle-button drag
// over xev then posts that shortcut to xev.
#include "WheelDesktop.h"

namespace {

const QString kName = QStringLiteral("Journey Key");

class JourneyArrange : public WheelDesktop
{
};

} // namespace

TEST_F(JourneyArrange, ShortcutMadeInTheLibraryDraggedOntoASectorReachesTheApplication)
{
    ASSERT_TRUE(startDesktop({1600, 1000}, true));
    skipManual();
    ASSERT_TRUE(startProgram());
    const QString settings = waitForWindow(QStringLiteral("^Kestavon$"));
    ASSERT_FALSE(settings.isEmpty());
    xdo({"windowactivate", "--sync", settings});

    // The add-action sheet: the kind, then the shortcut's keys recorded from the keyboard
    // and its name.
    ASSERT_TRUE(clickControl(QStringLiteral("+ 新增动作")));
    ASSERT_TRUE(clickControl(QStringLiteral("快捷键"), QStringLiteral("push button"), QStringLiteral("添加动作")));
    ASSERT_TRUE(clickControl(QStringLiteral("开始宏录制")));
    ASSERT_TRUE(waitForControl(QStringLiteral("停止宏录制")));
    key({"ctrl+shift+j"});
    ASSERT_TRUE(clickControl(QStringLiteral("停止宏录制")));
    ASSERT_TRUE(waitForControl(QStringLiteral("开始宏录制")));
    ASSERT_TRUE(clickControl(QStringLiteral("动作名称"), QStringLiteral("text")));
    key({"ctrl+a"});
    type(kName);
    ASSERT_TRUE(clickControl(QStringLiteral("保存")));

    // The new row in the library, dragged onto sector 2 (3 o'clock) of the editor's wheel.
    ASSERT_TRUE(libraryRow(kName)) << "no library row for the new action";
    ASSERT_TRUE(dragLibraryRowToSector(kName, 2));
    ASSERT_TRUE(waitUntil([&] { return savedSectorLabel(2) == kName; }))
        << "the drop did not place the action on the wheel: " << savedSectorLabel(2).toStdString();

    // Over another application the wheel posts the recorded shortcut to it.
    const QString probe = startProbe(QRect(100, 120, 900, 700));
    ASSERT_FALSE(probe.isEmpty());
    gestureToSector(QPoint(550, 470), 2);
    EXPECT_TRUE(waitUntil([&] {
        const QString log = probeLog();
        return log.contains("Control_L") && log.contains("Shift_L") && log.contains("(keysym 0x6a, j)");
    })) << probeLog().toStdString();
}
