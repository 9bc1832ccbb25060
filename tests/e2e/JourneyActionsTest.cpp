// User journey: three kinds of action set up in the window and used from the wheel. A
// shell script that writes the selected text of the application in front, a macro
// recorded from the keyboard ("宏录制") and replayed into another application, and a
// monitor sector that shows the machine's live value.
#include "JourneyDesktop.h"

#include "support/TestHelpers.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QThread>

#include <csignal>

namespace {

class JourneyActions : public JourneyDesktop
{
protected:
    // The window of the action sheet being filled in.
    QString sheet;

    // "+ 新增动作" and the kind of action; true once its sheet is up.
    bool addAction(const QString &kind)
    {
        if (!clickControl(QStringLiteral("+ 新增动作")) || !clickControl(kind, {}, QStringLiteral("添加动作")))
            return false;
        // The sheet of that kind comes up in a window of its own, with a "保存" button.
        std::optional<AccessibleControl> save;
        waitUntil([&] {
            save = controls().find([](const AccessibleControl &c) {
                return c.name == QStringLiteral("保存") && c.role == QStringLiteral("push button")
                    && c.window != QStringLiteral("Kestavon");
            });
            return save.has_value();
        }, 15000);
        sheet = save ? save->window : QString();
        return save.has_value();
    }

    // The library's category of that name.
    bool showCategory(const QString &category)
    {
        return clickControl(category, QStringLiteral("check box"), QStringLiteral("Kestavon"));
    }

    // Types the name into the sheet's name field.
    bool nameAction(const QString &name)
    {
        if (!clickControl(QStringLiteral("动作名称"), QStringLiteral("text"), sheet))
            return false;
        key({"ctrl+a", "BackSpace"});
        return type(name);
    }
};

} // namespace

TEST_F(JourneyActions, ScriptMacroAndMonitorSetUpInTheWindowAndUsedFromTheWheel)
{
    ASSERT_TRUE(startJourney());
    const QString out = home.path() + QStringLiteral("/selected.txt");

    // 1. A shell script with the text variables on: it writes the selected text to a file.
    ASSERT_TRUE(addAction(QStringLiteral("Shell 脚本")));
    ASSERT_TRUE(nameAction(QStringLiteral("Keep selection")));
    ASSERT_TRUE(clickControl(QStringLiteral("脚本内容"), QStringLiteral("text"), sheet));
    key({"ctrl+End"});
    type(QStringLiteral("printf '%s' \"$KV_SELECTED\" > '%1'\n").arg(out));
    ASSERT_TRUE(clickControl(QStringLiteral("启用文字变量"), QStringLiteral("check box"), sheet));
    ASSERT_TRUE(clickControl(QStringLiteral("保存"), QStringLiteral("push button"), sheet));
    ASSERT_TRUE(showCategory(QStringLiteral("Shell 脚本")));
    ASSERT_TRUE(dragLibraryRowToSector(QStringLiteral("Keep selection"), 0));
    ASSERT_TRUE(waitUntil([&] { return savedSectorLabel(0) == QStringLiteral("Keep selection"); }, 10000));

    // 2. A macro recorded from the keyboard: "开始宏录制", the keys, "停止宏录制".
    ASSERT_TRUE(addAction(QStringLiteral("快捷键")));
    ASSERT_TRUE(nameAction(QStringLiteral("Type hi")));
    ASSERT_TRUE(clickControl(QStringLiteral("宏录制")));
    ASSERT_TRUE(clickControl(QStringLiteral("开始宏录制")));
    ASSERT_TRUE(waitForControl(QStringLiteral("停止宏录制")).has_value());
    xdo({"key", "--delay", "120", "h", "i", "shift+1"});
    ASSERT_TRUE(clickControl(QStringLiteral("停止宏录制")));
    ASSERT_TRUE(clickControl(QStringLiteral("保存"), QStringLiteral("push button"), sheet));
    ASSERT_TRUE(showCategory(QStringLiteral("快捷键")));
    ASSERT_TRUE(dragLibraryRowToSector(QStringLiteral("Type hi"), 2));
    ASSERT_TRUE(waitUntil([&] { return savedSectorLabel(2) == QStringLiteral("Type hi"); }, 10000));

    // 3. A monitor from the library's "监视器" category.
    ASSERT_TRUE(showCategory(QStringLiteral("监视器")));
    ASSERT_TRUE(dragLibraryRowToSector(QStringLiteral("CPU"), 4));
    ASSERT_TRUE(waitUntil([&] { return !savedSectorLabel(4).isEmpty() && savedSectorLabel(4) != QStringLiteral("全选"); }, 10000));

    // 4. Over another application with selected text, the script sector gets that text.
    const QString selected = QStringLiteral("选中的 'text' $(touch x)");
    const QString source = startWindow(kvtest::helperProgram(),
                                       kvtest::helperArguments(QStringLiteral("scripts_selection_window"),
                                                               {QString::fromLatin1(selected.toUtf8().toBase64())}),
                                       QStringLiteral("^kv-script-source$"));
    ASSERT_FALSE(source.isEmpty());
    const QRect sourceFrame = windowGeometry(source);
    gestureToSector(sourceFrame.center(), 0);
    EXPECT_TRUE(waitUntil([&] { return readFile(out) == selected.toUtf8(); }, 15000))
        << "the script wrote \"" << readFile(out).toStdString() << "\"";

    // 5. Over a window that logs its keys, the macro sector types what was recorded.
    const QString probe = startProbe(QRect(700, 400, 600, 400));
    ASSERT_FALSE(probe.isEmpty());
    gestureToSector(QPoint(1000, 600), 2);
    EXPECT_TRUE(waitUntil([&] {
        const QString log = probeLog();
        return log.contains("(keysym 0x68, h)") && log.contains("(keysym 0x69, i)") && log.contains("(keysym 0x21, exclam)");
    }, 15000)) << probeLog().toStdString();
    // The replay ends with Shift let go; a button pressed before that carries Shift and is
    // not the wake gesture.
    EXPECT_TRUE(waitUntil([&] { return probeCount(QStringLiteral("(keysym 0xffe1, Shift_L)")) >= 2; }, 15000))
        << probeLog().toStdString();
    // In the recorded order.
    const QString log = probeLog();
    EXPECT_LT(log.indexOf("(keysym 0x68, h)"), log.indexOf("(keysym 0x69, i)"));
    EXPECT_LT(log.indexOf("(keysym 0x69, i)"), log.indexOf("(keysym 0x21, exclam)"));

    // 6. The monitor sector shows the processor's live value: with the wheel held open
    // (the pointer back in the dead zone) its drawing follows a busy processor.
    const QPoint at(1000, 600);
    pressAt(at);
    dragBy(polar(60, 22.5), 6);
    ASSERT_FALSE(overlayPicture().isNull());
    dragBy(-polar(60, 22.5), 6);
    const QRect overlay = windowGeometry(visibleOverlay());
    const QPoint sector = overlay.center() + polar(88, 4 * 45 + 22.5);
    const QRect sectorBox(sector - QPoint(36, 36), QSize(72, 72));
    QProcess busy;
    busy.start(QStringLiteral("sh"), {"-c", "while :; do :; done"});
    QSet<QByteArray> seen;
    waitUntil([&] {
        const QImage crop = screenshot().copy(sectorBox);
        seen.insert(QByteArray(reinterpret_cast<const char *>(crop.constBits()), crop.sizeInBytes()));
        if (qEnvironmentVariableIsSet("KV_JOURNEY_SHOTS"))
            crop.save(QStringLiteral("%1/JourneyActions-monitor-%2.png").arg(qEnvironmentVariable("KV_JOURNEY_SHOTS")).arg(seen.size()));
        return seen.size() >= 3;
    }, 10000);
    ::kill(pid_t(busy.processId()), SIGKILL);
    busy.waitForFinished(2000);
    release();
    EXPECT_GE(seen.size(), 3) << "the monitor sector did not change with the processor's load";
}

// The shortcut sheet's two menus, "按键" and "选择常用快捷键": while one is open, a screen
// reader finds it and its items in the program's accessibility tree, under its button.
TEST_F(JourneyActions, TheShortcutSheetsMenusAreInTheAccessibilityTreeWhileOpen)
{
    ASSERT_TRUE(startJourney());
    ASSERT_TRUE(addAction(QStringLiteral("快捷键")));
    struct Case
    {
        QString mode;    // the sheet's input mode that shows the button
        QString button;  // the button's accessible name starts with this
        QString item;    // an item of its menu starts with this
    };
    const QList<Case> cases = {
        {QStringLiteral("点选"), QStringLiteral("按键"), QStringLiteral("A")},
        {QStringLiteral("常用"), QStringLiteral("选择常用快捷键"), QStringLiteral("复制")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button.toStdString());
        ASSERT_TRUE(clickControl(c.mode, {}, sheet));
        std::optional<AccessibleControl> button;
        ASSERT_TRUE(waitUntil([&] {
            button = controls().find([&](const AccessibleControl &a) {
                return a.window == sheet && a.name.startsWith(c.button) && a.role != QStringLiteral("label");
            });
            return button.has_value();
        }, 10000));
        clickAt(button->rect.center());
        std::optional<AccessibleControl> item;
        EXPECT_TRUE(waitUntil([&] {
            item = controls().find([&](const AccessibleControl &a) {
                return a.role == QStringLiteral("menu item") && a.name.startsWith(c.item);
            });
            return item.has_value();
        }, 10000)) << "no menu item \"" << c.item.toStdString() << "\" in the tree";
        key({"Escape"});
        ASSERT_TRUE(waitUntil([&] {
            return !controls().find([&](const AccessibleControl &a) {
                return a.role == QStringLiteral("menu item") && a.name.startsWith(c.item);
            });
        }, 10000)) << "the menu stayed open";
    }
}
