// Gestures while a hosted alert is open, on the real program and a real X server. The
// alert runs in a nested event loop; a second gesture over it must open the wheel, run the
// chosen action once, and leave both alerts answerable from the keyboard. An action whose
// alert is still open counts as running: choosing it again stops nothing and starts
// nothing, and once its alert is answered it runs again as usual.
#include "WheelDesktop.h"

#include "model/WheelPreset.h"

#include <QFile>
#include <QSettings>
#include <QThread>

#include <cmath>
#include <numbers>

namespace {

const QPoint centre(800, 560);
const QRect probeRect(100, 80, 1400, 880);

// The point at radius r in the middle of slot i of a full ring of eight (clockwise from
// twelve o'clock).
QPoint slotPoint(int slot, double r = 90)
{
    const double a = (slot * 45.0 + 22.5) * std::numbers::pi / 180 - std::numbers::pi / 2;
    return QPoint(int(std::lround(r * std::cos(a))), int(std::lround(r * std::sin(a))));
}

class ModalReentry : public WheelDesktop
{
protected:
    QString logPath;
    QString settingsWindow;
    QString probe;

    void secondGestureOverAnOpenAlert();

    ActionItem script(const QString &label, const QString &line)
    {
        ActionItem a;
        a.id = QUuid::createUuid();
        a.type = ActionType::shellScript;
        a.label = label;
        a.icon = QStringLiteral("terminal");
        a.content = QStringLiteral("echo %1 >> '%2'; echo %1").arg(line, logPath);
        a.shellShowsResultAlert = true;
        return a;
    }

    void SetUp() override
    {
        logPath = home.path() + "/ran.log";
        ASSERT_TRUE(startDesktop());
        ActionItem inFileManager = script("在文件管理器中", "F");
        inFileManager.shellWorkingDirectoryMode = ShellWorkingDirectoryMode::finderAtRuntime;
        QList<ActionItem> actions = {script("甲", "A"), script("乙", "B"), inFileManager};
        for (int i = 3; i < 8; ++i)
            actions << shortcut(QStringLiteral("空%1").arg(i), "f13");
        ASSERT_TRUE(startProgram([&](const QString &dir) {
            SlotList slotIDs;
            for (const ActionItem &a : actions)
                slotIDs << a.id;
            writeConfiguration(dir + "/config.json", actions, slotIDs);
            // The manual has been seen: only the settings window comes up at start.
            QSettings defaults(home.path() + "/config/Kestavon/Kestavon.conf", QSettings::IniFormat);
            defaults.setValue("kestavon.userManual.seenVersion", 1);
            defaults.sync();
        }));
        ASSERT_TRUE(waitUntil([&] { return !(settingsWindow = visibleWindow("^Kestavon$")).isEmpty(); }, 20000));
        probe = startProbe(probeRect);
        ASSERT_FALSE(probe.isEmpty());
    }

    // Visible windows of the program titled like its alerts, without the settings window.
    QStringList alerts()
    {
        QStringList ids = xdoOutput({"search", "--onlyvisible", "--name", "^Kestavon$"}).split('\n', Qt::SkipEmptyParts);
        ids.removeAll(settingsWindow);
        return ids;
    }

    QStringList ranLines()
    {
        QFile f(logPath);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    // KV_MODAL_SHOTS=<folder> keeps pictures of what the user sees.
    void shot(const QString &name)
    {
        if (qEnvironmentVariableIsSet("KV_MODAL_SHOTS"))
            screenshot(qEnvironmentVariable("KV_MODAL_SHOTS") + "/" + name + ".png");
    }

    // A full gesture onto a slot; true when the wheel was seen on screen during it.
    bool gestureOnto(int slot)
    {
        pressAt(centre);
        dragBy(slotPoint(slot), 6);
        const bool shown = waitUntil([&] { return !visibleOverlay().isEmpty(); });
        QThread::msleep(150);
        shot(QStringLiteral("wheel-onto-%1").arg(slot));
        release();
        return shown;
    }
};

} // namespace

void ModalReentry::secondGestureOverAnOpenAlert()
{
    // 1. The first script runs and its result alert comes up, with the keyboard.
    ASSERT_TRUE(gestureOnto(0));
    ASSERT_TRUE(waitUntil([&] { return alerts().size() == 1; }, 15000)) << programLog().toStdString();
    const QString first = alerts().first();
    EXPECT_TRUE(waitUntil([&] { return activeWindow() == first; }));
    EXPECT_EQ(ranLines(), QStringList{"A"});

    // 2. Over the open alert the wheel opens, and the second script runs once; its alert
    // comes up in front and takes the keyboard.
    EXPECT_TRUE(gestureOnto(1)) << "no wheel over the open alert";
    EXPECT_TRUE(waitUntil([&] { return visibleOverlay().isEmpty(); }));
    ASSERT_TRUE(waitUntil([&] { return alerts().size() == 2; }, 15000));
    shot("two-alerts");
    QString second;
    for (const QString &id : alerts())
        if (id != first)
            second = id;
    EXPECT_TRUE(waitUntil([&] { return activeWindow() == second; }));
    EXPECT_EQ(ranLines(), (QStringList{"A", "B"}));

    // 3. The first script again while its alert is open: it still counts as running, so
    // the release neither starts it nor shows anything new.
    EXPECT_TRUE(gestureOnto(0));
    QThread::msleep(800);
    EXPECT_EQ(ranLines(), (QStringList{"A", "B"}));
    EXPECT_EQ(alerts().size(), 2);

    // 4. Return answers the front alert, then the one under it, which gets the keyboard.
    EXPECT_TRUE(waitUntil([&] { return activeWindow() == second; }));
    xdo({"key", "Return"});
    ASSERT_TRUE(waitUntil([&] { return alerts() == QStringList{first}; }));
    EXPECT_TRUE(waitUntil([&] { return activeWindow() == first; }))
        << "the remaining alert has no keyboard: " << xdoOutput({"getactivewindow", "getwindowname"}).toStdString();
    xdo({"key", "Return"});
    ASSERT_TRUE(waitUntil([&] { return alerts().isEmpty(); }));

    // 5. Answered, the first script runs again as usual, once.
    ASSERT_TRUE(gestureOnto(0));
    ASSERT_TRUE(waitUntil([&] { return alerts().size() == 1; }, 15000));
    EXPECT_EQ(ranLines(), (QStringList{"A", "B", "A"}));
    xdo({"key", "Return"});
    EXPECT_TRUE(waitUntil([&] { return alerts().isEmpty(); }));
}

TEST_F(ModalReentry, ASecondGestureOverAnOpenAlertRunsItsActionOnceAndBothAlertsAnswer)
{
    secondGestureOverAnOpenAlert();
}

TEST_F(ModalReentry, TheSameWithoutAnyOtherWindowOfTheProgram)
{
    // Only the tray: each alert makes the program a regular one for its time, nested.
    xdo({"windowactivate", "--sync", settingsWindow});
    xdo({"key", "alt+F4"});
    ASSERT_TRUE(waitUntil([&] { return visibleWindow("^Kestavon$").isEmpty(); }));
    settingsWindow.clear();
    xdo({"windowactivate", "--sync", probe});
    secondGestureOverAnOpenAlert();
    // Afterwards nothing of the program is left on screen.
    EXPECT_TRUE(waitUntil([&] { return visibleWindow("^Kestavon$").isEmpty(); }));
}

TEST_F(ModalReentry, AFileManagerFolderThatCannotBeReadAsksAndItsSettingsLinkSaysWhy)
{
    // The desktop has no file manager answering for the other system's script tool: the
    // lookup finds nothing, the wheel goes at once and the alert asks what to do.
    ASSERT_TRUE(gestureOnto(2));
    ASSERT_TRUE(waitUntil([&] { return alerts().size() == 1; }, 15000)) << programLog().toStdString();
    const QString asking = alerts().first();
    EXPECT_TRUE(visibleOverlay().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return activeWindow() == asking; }));
    shot("folder-alert");
    // "打开系统设置", the second button: nothing on this desktop opens that address, and
    // the desktop's own message comes up instead of nothing.
    xdo({"key", "Tab"});
    xdo({"key", "space"});
    ASSERT_TRUE(waitUntil([&] { return !alerts().isEmpty() && alerts().first() != asking; }, 20000))
        << "no message after the settings link";
    shot("settings-link-failure");
    EXPECT_EQ(alerts().size(), 1);
    xdo({"key", "Return"});
    EXPECT_TRUE(waitUntil([&] { return alerts().isEmpty(); }));
    EXPECT_TRUE(ranLines().isEmpty()) << "the script ran without a folder";
}
