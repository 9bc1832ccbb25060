// Quitting with a pinned note's text not yet saved, on the real program: the session's end
// (SIGTERM) asks nothing, stores the text and ends; "退出" in the tray menu asks as closing
// the note does, with the note back on screen, and keeping the note open leaves the
// program running with its tray icon; a settings edit of the last moment is saved too.
#include "WheelDesktop.h"

#include "settings/ActionLibraryRow.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <csignal>

namespace {

class QuitWithNotes : public WheelDesktop
{
protected:
    ActionItem memo = note(QStringLiteral("待办"), QString());

    bool startWithNote(bool trayHost)
    {
        if (!startDesktop({1600, 1000}, trayHost))
            return false;
        skipManual();
        // Up once the settings window is (it opens shortly after the start and takes the
        // focus): the keys typed later go to the note.
        return startProgram([this](const QString &dir) { writeConfiguration(dir + "/config.json", {memo}, {memo.id}); })
            && !waitForWindow(QStringLiteral("^Kestavon$")).isEmpty();
    }

    // Pins the note with the wheel and types text into it; true once the note holds it.
    bool pinAndType(const QString &text)
    {
        gestureToSector({500, 700}, 0);
        // By name, not by the first window found: the wheel's preview of the note bears
        // the same title and may still be on screen while the pinned window maps.
        if (waitForWindow(QStringLiteral("^待办$")).isEmpty()
            || !waitUntil([&] { return xdoOutput({"getactivewindow", "getwindowname"}).trimmed() == QStringLiteral("待办"); },
                          15000))
            return false;
        type(text);
        // The keys have reached the note (and nothing can still be on its way to it).
        return waitUntil([&] {
            const auto view = controls().find(QStringLiteral("便签内容"), {}, QStringLiteral("待办"));
            return view && controls().text(*view) == text;
        }, 15000);
    }

    // The note's text as stored in the data folder (null when the note is not there).
    QString storedText() const
    {
        QFile file(dataDirectory() + "/sticky-notes.json");
        if (!file.open(QIODevice::ReadOnly))
            return {};
        for (const QJsonValue &v : QJsonDocument::fromJson(file.readAll()).array())
            if (v.toObject().value("id").toString().compare(memo.id.toString(QUuid::WithoutBraces), Qt::CaseInsensitive) == 0)
                return v.toObject().value("content").toString(QStringLiteral(""));
        return {};
    }

    bool programEnded(int timeoutMs) { return waitUntil([this] { return programPid() == 0; }, timeoutMs); }

    // Opens the tray icon's menu and chooses "退出", its last entry: Up selects it, Return
    // chooses it. The menu takes the keyboard as it opens, before it first paints its
    // entries: keys pressed before that would reach the note.
    bool chooseTrayQuit()
    {
        const auto programWindows = [this] {
            return xdoOutput({"search", "--onlyvisible", "--classname", "^kestavon$"}).split('\n', Qt::SkipEmptyParts);
        };
        const QStringList before = programWindows();
        const auto icon = trayIconCentre();
        if (!icon) {
            ADD_FAILURE() << "no icon in the tray";
            return false;
        }
        clickAt(*icon, 3);
        // The menu is a window of its own: the one of the program's that shows now.
        QString menu;
        const bool painted = waitUntil([&] {
            for (const QString &id : programWindows())
                if (!before.contains(id))
                    menu = id;
            if (menu.isEmpty())
                return false;
            const QImage shown = screenshot().copy(windowGeometry(menu));
            QSet<QRgb> colours;
            for (int y = 0; y < shown.height(); y += 2)
                for (int x = 0; x < shown.width(); x += 2)
                    colours.insert(shown.pixel(x, y));
            return colours.size() > 8; // its entries' text, not a blank window
        });
        if (!painted) {
            ADD_FAILURE() << (menu.isEmpty() ? "the tray menu did not open" : "the tray menu shows no entries");
            return false;
        }
        return key({"Up", "Return"});
    }
};

} // namespace

TEST_F(QuitWithNotes, TheSessionsEndStoresTheTextWithoutAsking)
{
    ASSERT_TRUE(startWithNote(false));
    // The settings window is gone: no window of the program but the note is on screen.
    const QString settings = waitForWindow(QStringLiteral("^Kestavon$"));
    ASSERT_FALSE(settings.isEmpty());
    xdo({"windowactivate", "--sync", settings});
    key({"alt+F4"});
    ASSERT_TRUE(waitUntil([&] { return visibleWindow(QStringLiteral("^Kestavon$")).isEmpty(); }));
    ASSERT_TRUE(pinAndType(QStringLiteral("report due Friday")));

    const qint64 pid = programPid();
    ASSERT_GT(pid, 0);
    ::kill(pid_t(pid), SIGTERM);
    EXPECT_TRUE(programEnded(30000)) << "SIGTERM waited: " << keepScreenshot("quit-waited").toStdString();
    EXPECT_EQ(storedText(), QStringLiteral("report due Friday"));
    EXPECT_FALSE(programLog().contains("not saved before quitting")) << programLog().toStdString();
}

// The user closed the note and walked away from its question: the session's end does not
// wait for the answer either.
TEST_F(QuitWithNotes, TheSessionsEndDoesNotWaitForAnOpenQuestion)
{
    ASSERT_TRUE(startWithNote(false));
    ASSERT_TRUE(pinAndType(QStringLiteral("left open")));
    key({"alt+F4"});
    ASSERT_TRUE(waitForControl(QStringLiteral("不保存"), QStringLiteral("push button"))) << "closing did not ask";

    ::kill(pid_t(programPid()), SIGTERM);
    EXPECT_TRUE(programEnded(30000)) << "SIGTERM waited for the answer";
    EXPECT_EQ(storedText(), QStringLiteral("left open"));
}

TEST_F(QuitWithNotes, TheTrayMenusQuitAsksWithTheNoteInSight)
{
    ASSERT_TRUE(startWithNote(true));
    ASSERT_TRUE(waitUntil([&] { return trayIconCentre().has_value(); }, 15000)) << "no icon in the tray";
    ASSERT_TRUE(pinAndType(QStringLiteral("buy milk")));
    // Out of sight: minimised, the settings window closed.
    const QString window = visibleWindow(QStringLiteral("^待办$"));
    xdo({"windowminimize", "--sync", window});
    const QString settings = visibleWindow(QStringLiteral("^Kestavon$"));
    if (!settings.isEmpty()) {
        xdo({"windowactivate", "--sync", settings});
        key({"alt+F4"});
    }
    ASSERT_TRUE(waitUntil([&] {
        return visibleWindow(QStringLiteral("^待办$")).isEmpty() && visibleWindow(QStringLiteral("^Kestavon$")).isEmpty();
    }));

    // "退出": the note's own question, with the note back on screen. "取消" keeps both, and
    // the program runs on with its tray icon.
    ASSERT_TRUE(chooseTrayQuit());
    ASSERT_TRUE(waitForControl(QStringLiteral("不保存"), QStringLiteral("push button"))) << "no question";
    EXPECT_FALSE(visibleWindow(QStringLiteral("^待办$")).isEmpty()) << "the note is out of sight";
    ASSERT_TRUE(clickControl(QStringLiteral("取消"), QStringLiteral("push button")));
    ASSERT_TRUE(waitUntil([&] { return !controls().find(QStringLiteral("不保存"), QStringLiteral("push button")); }));
    EXPECT_FALSE(programEnded(1500));
    EXPECT_TRUE(trayIconCentre().has_value()) << "the tray icon went with the cancelled quit";
    EXPECT_FALSE(visibleWindow(QStringLiteral("^待办$")).isEmpty());
    EXPECT_TRUE(storedText().isEmpty());

    // "退出" again, "保存": stored, and the program ends.
    ASSERT_TRUE(chooseTrayQuit());
    ASSERT_TRUE(clickControl(QStringLiteral("保存"), QStringLiteral("push button")));
    EXPECT_TRUE(programEnded(30000)) << "still running after 保存";
    EXPECT_EQ(storedText(), QStringLiteral("buy milk"));
}

// The settings window saves an edit 250 ms after it was made; quitting from the main menu
// at once (Ctrl+Q right behind the click, in the same stream of input) still saves it.
TEST_F(QuitWithNotes, TheMainMenusQuitSavesTheSettingsEditOfTheLastMoment)
{
    ASSERT_TRUE(startWithNote(false));
    const QString settings = visibleWindow(QStringLiteral("^Kestavon$"));
    xdo({"windowactivate", "--sync", settings});
    const auto wheelSwitch = waitForControl(QStringLiteral("启用轮盘"), {}, QStringLiteral("Kestavon"));
    ASSERT_TRUE(wheelSwitch);
    const QPoint at = wheelSwitch->rect.center();
    ASSERT_TRUE(xdo({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y()), "click", "1", "key",
                     "ctrl+q"}));
    EXPECT_TRUE(programEnded(30000)) << "still running after Ctrl+Q";
    QFile config(dataDirectory() + "/config.json");
    ASSERT_TRUE(config.open(QIODevice::ReadOnly));
    EXPECT_FALSE(QJsonDocument::fromJson(config.readAll()).object().value("wheelEnabled").toBool(true))
        << "the switched-off wheel was not saved";
}

// A pinned note deleted in the settings window: its text lives only in its window now, and
// the main menu's quit asks about it as closing the note does; the answer keeps it.
TEST_F(QuitWithNotes, ANoteDeletedWhileItsWindowIsOpenIsAskedAboutAtTheQuit)
{
    ASSERT_TRUE(startWithNote(false));
    gestureToSector({500, 700}, 0);
    ASSERT_FALSE(waitForWindow(QStringLiteral("^待办$")).isEmpty());
    xdo({"windowactivate", "--sync", visibleWindow(QStringLiteral("^Kestavon$"))});
    ASSERT_TRUE(clickControl(QStringLiteral("便签"), QStringLiteral("check box")));
    const auto row = libraryRow(QStringLiteral("待办"));
    ASSERT_TRUE(row);
    // The row's delete button (drawn by the row, the second of its two buttons at its
    // right end, inside the list's scroller inset of 8).
    const QPoint at(row->rect.x() + row->rect.width() - 8 - ActionLibraryRow::extraTrailingPadding
                        - ActionLibraryRow::buttonSize / 2,
                    row->rect.center().y());
    clickAt(at);
    ASSERT_FALSE(waitForWindow(QStringLiteral("^待办 — 已删除$")).isEmpty()) << "the note's window was not told";
    key({"ctrl+q"});
    ASSERT_TRUE(waitForControl(QStringLiteral("存为新便签"), QStringLiteral("push button"))) << "nothing asked";
    ASSERT_TRUE(clickControl(QStringLiteral("存为新便签"), QStringLiteral("push button")));
    EXPECT_TRUE(programEnded(30000)) << "still running after the answer";
    EXPECT_FALSE(storedText().isNull()) << "the note is gone";
}
