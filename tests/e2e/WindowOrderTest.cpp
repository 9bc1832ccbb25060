// The first start's windows on a desktop with a window manager (openbox) and on one
// without any: the manual comes up in front of the settings window and takes the keys,
// also once the notice pop-up that comes up over the settings window has been answered.
// The manual and "高级设置" come up in front of the settings window whenever they are
// opened, and minimising one of them takes that window alone. Every alert comes up in
// front of the program's windows, above the window it blocks, and stays there while
// another window's alert comes and goes. What is checked is what the user meets: which
// window the screen shows on top, which one the keyboard reaches, and the manual turning
// its page on Return.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "../online/NoticeFixtures.h"
#include "AccessibleControls.h"
#include "support/HttpTestServer.h"
#include "support/XServer.h"

namespace {

class WindowOrder : public ::testing::Test
{
protected:
    std::unique_ptr<kvtest::XServer> x;
    std::unique_ptr<AccessibleControls> controls;
    kvtest::HttpTestServer service;
    QTemporaryDir home;
    bool windowManager = true;
    // How long a window, control or condition may take on a busy two-core machine (a
    // condition that holds returns at once).
    static constexpr int deadlineMs = 30000;

    // A fresh desktop, with or without a window manager, and a user who never started the
    // program: the manual opens at the first start.
    bool startDesktop(bool withWindowManager, QSize size = {1600, 1000})
    {
        controls.reset();
        x.reset();
        windowManager = withWindowManager;
        kvtest::XServer::Options options;
        options.size = size;
        options.windowManager = withWindowManager;
        x = std::make_unique<kvtest::XServer>(options);
        if (!x->start())
            return false;
        const QString runHome = home.path() + (withWindowManager ? "/wm" : "/bare");
        QDir().mkpath(runHome + "/config/Kestavon");
        QFile conf(runHome + "/config/Kestavon/Kestavon.conf");
        if (!conf.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        conf.write("[General]\nkestavon.analytics.enabled=false\n");
        m_home = runHome;
        for (const QString &entry : x->environment())
            if (entry.startsWith(QStringLiteral("DBUS_SESSION_BUS_ADDRESS=")))
                controls = std::make_unique<AccessibleControls>(entry.section('=', 1));
        return controls != nullptr;
    }

    void launch(const QUrl &noticeBase)
    {
        const QString base = noticeBase.toString();
        x->spawn(QStringLiteral(KESTAVON_BINARY), {},
                 {"HOME=" + m_home, "XDG_CONFIG_HOME=" + m_home + "/config", "XDG_DATA_HOME=" + m_home + "/data",
                  "KESTAVON_NOTICE_API_BASE_URL=" + base, "KESTAVON_ACCOUNT_API_BASE_URL=" + base,
                  "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1"});
    }

    // A notice service that nobody listens on: no pop-up.
    static QUrl nobodyListens()
    {
        quint16 port = 0;
        {
            kvtest::HttpTestServer gone;
            port = gone.port();
        }
        return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
    }

    QString xOutput(const QString &program, const QStringList &args)
    {
        QString out;
        x->run(program, args, 5000, &out);
        return out.trimmed();
    }

    QString windowNamed(const QString &regex)
    {
        return xOutput("xdotool", {"search", "--onlyvisible", "--name", regex}).section('\n', 0, 0).trimmed();
    }

    QString waitForWindow(const QString &regex, int timeoutMs = deadlineMs)
    {
        QString id;
        kvtest::waitUntil([&] { return !(id = windowNamed(regex)).isEmpty(); }, timeoutMs);
        return id;
    }

    // The program started on its fresh data folder: the ids of its settings window and of
    // the manual its first start opens (empty where one did not come).
    struct FirstStart
    {
        QString settings;
        QString manual;
    };
    FirstStart launchToManual(const QUrl &noticeBase)
    {
        launch(noticeBase);
        FirstStart first;
        first.settings = waitForWindow(QStringLiteral("^Kestavon$"));
        if (!first.settings.isEmpty())
            first.manual = waitForWindow(QStringLiteral("^用户手册$"));
        return first;
    }

    // Our top-level windows from the top of the screen's stack downward: the window
    // manager's list, or without one the root window's children as the server stacks them.
    QStringList topToBottom()
    {
        QStringList ids;
        if (windowManager) {
            const QString out = xOutput("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"});
            for (const QString &hex : out.section('#', 1).split(',', Qt::SkipEmptyParts))
                ids.prepend(QString::number(hex.trimmed().toULongLong(nullptr, 16)));
            return ids;
        }
        static const QRegularExpression child(QStringLiteral("^\\s+(0x[0-9a-f]+) "));
        for (const QString &line : xOutput("xwininfo", {"-root", "-children"}).split('\n')) {
            const auto m = child.match(line);
            if (m.hasMatch())
                ids << QString::number(m.captured(1).toULongLong(nullptr, 16));
        }
        return ids;
    }

    bool inFrontOf(const QString &upper, const QString &lower)
    {
        const QStringList order = topToBottom();
        return order.contains(upper) && order.contains(lower) && order.indexOf(upper) < order.indexOf(lower);
    }

    QString focusedWindow() { return xOutput("xdotool", {"getwindowfocus"}); }
    static std::string rectText(const QRect &r)
    {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
    }

    // Minimised: the window manager keeps the window unmapped in its iconic state.
    bool iconic(const QString &window)
    {
        return xOutput("xprop", {"-id", window, "WM_STATE"}).contains(QStringLiteral("Iconic"));
    }
    // On the screen (mapped, and so are its parents).
    bool viewable(const QString &window)
    {
        return xOutput("xwininfo", {"-id", window}).contains(QStringLiteral("Map State: IsViewable"));
    }
    // Above every other window of the program.
    bool inFrontOfAll(const QString &window)
    {
        const QStringList order = topToBottom();
        const QStringList ours = xOutput("xdotool", {"search", "--onlyvisible", "--classname", "^kestavon$"})
                                     .split('\n', Qt::SkipEmptyParts);
        const qsizetype at = order.indexOf(window);
        if (at < 0)
            return false;
        for (const QString &other : ours)
            if (other != window && order.indexOf(other) >= 0 && order.indexOf(other) < at)
                return false;
        return true;
    }

    std::optional<AccessibleControl> waitForControl(const QString &name, const QString &role = {},
                                                    const QString &window = {}, int timeoutMs = deadlineMs)
    {
        std::optional<AccessibleControl> found;
        kvtest::waitUntil([&] {
            found = controls->find(name, role, window);
            return found && !found->rect.isEmpty();
        }, timeoutMs);
        return found;
    }
    bool clickControl(const QString &name, const QString &role = {}, const QString &window = {})
    {
        const auto control = waitForControl(name, role, window);
        if (!control)
            return false;
        click(control->rect.center());
        return true;
    }
    // A point of rect that none of the windows lies over (with room for their frames): the
    // window manager may place the manual or "高级设置" over part of a control.
    std::optional<QPoint> pointClearOf(const QRect &rect, const QStringList &windows)
    {
        QList<QRect> covers;
        for (const QString &window : windows)
            covers << geometryOf(window).adjusted(-8, -32, 8, 8);
        for (int dy = 0; dy <= rect.height() / 2; dy += 4)
            for (const int y : {rect.center().y() + dy, rect.center().y() - dy})
                for (int x = rect.left() + 2; x < rect.right() - 1; x += 4)
                    if (std::none_of(covers.cbegin(), covers.cend(), [&](const QRect &c) { return c.contains(x, y); }))
                        return QPoint(x, y);
        return std::nullopt;
    }
    QRect geometryOf(const QString &window)
    {
        const QString info = xOutput("xwininfo", {"-id", window});
        auto field = [&](const QString &name) {
            const int at = info.indexOf(name);
            return at < 0 ? 0 : info.mid(at + name.size()).section('\n', 0, 0).trimmed().toInt();
        };
        return QRect(field("Absolute upper-left X:"), field("Absolute upper-left Y:"), field("Width:"), field("Height:"));
    }
    // Scrolls window (a scrolled column) with the mouse wheel until the control named name
    // shows inside it, and clicks it.
    bool scrollToAndClick(const QString &window, const QString &name, const QString &role, const QString &windowName)
    {
        for (int turn = 0; turn < 40; ++turn) {
            const auto control = controls->find(name, role, windowName);
            const QRect inside = geometryOf(window).adjusted(0, 40, 0, -10);
            if (control && !control->rect.isEmpty() && inside.contains(control->rect)) {
                // Where it rests: a scroll may still be moving it.
                const auto again = controls->find(name, role, windowName);
                if (again && again->rect == control->rect) {
                    click(control->rect.center());
                    return true;
                }
                continue;
            }
            // Without "--sync": it waits for a motion, and none comes when the pointer is there.
            x->run("xdotool", {"mousemove", QString::number(inside.center().x()), QString::number(inside.center().y())});
            const bool up = control && !control->rect.isEmpty() && control->rect.top() < inside.top();
            x->run("xdotool", {"click", "--repeat", "3", up ? "4" : "5"});
            kvtest::waitUntil([&] {
                const auto now = controls->find(name, role, windowName);
                return now.has_value() != control.has_value() || (now && now->rect != control->rect);
            }, 1000);
        }
        return false;
    }
    // The program's shown window that holds a control: the smallest one around it.
    QString windowAround(const AccessibleControl &control)
    {
        QString best;
        qint64 bestArea = 0;
        for (const QString &id : xOutput("xdotool", {"search", "--onlyvisible", "--classname", "^kestavon$"})
                                     .split('\n', Qt::SkipEmptyParts)) {
            const QString info = xOutput("xwininfo", {"-id", id});
            auto field = [&](const QString &name) {
                const int at = info.indexOf(name);
                return at < 0 ? 0 : info.mid(at + name.size()).section('\n', 0, 0).trimmed().toInt();
            };
            const QRect r(field("Absolute upper-left X:"), field("Absolute upper-left Y:"), field("Width:"),
                          field("Height:"));
            const qint64 area = qint64(r.width()) * r.height();
            if (r.contains(control.rect) && (best.isEmpty() || area < bestArea)) {
                best = id;
                bestArea = area;
            }
        }
        return best;
    }
    // Puts the keys into window, as a click on its title bar (or, without a window manager,
    // on the window itself) does.
    void focusWindow(const QString &window)
    {
        if (windowManager) {
            x->run("xdotool", {"windowactivate", "--sync", window});
        } else {
            x->run("xdotool", {"windowraise", window});
            x->run("xdotool", {"windowfocus", "--sync", window});
        }
    }
    // Answers the save panel titled title with path, typed into its focused file name field.
    bool answerFilePanel(const QString &title, const QString &path)
    {
        const QString name = QStringLiteral("^") + QRegularExpression::escape(title) + QStringLiteral("$");
        const QString panel = waitForWindow(name);
        if (panel.isEmpty()) {
            ADD_FAILURE() << "no file panel \"" << title.toStdString() << "\"; shown: "
                          << xOutput("xdotool", {"search", "--onlyvisible", "--name", "."}).toStdString();
            return false;
        }
        focusWindow(panel);
        // Its file name field ("文件名称(N)"), whatever had the focus inside it.
        x->run("xdotool", {"key", "--clearmodifiers", "alt+n", "ctrl+a", "BackSpace"});
        x->run("xdotool", {"type", "--delay", "20", path});
        x->run("xdotool", {"key", "--clearmodifiers", "Return"});
        return kvtest::waitUntil([&] { return windowNamed(name).isEmpty(); }, deadlineMs);
    }
    // Opens the menu of the button named button and chooses an entry with keys.
    bool chooseMenuEntry(const QString &button, const QStringList &keys)
    {
        // The menu is a window of its own: it is up once one more of the program's shows.
        const auto programWindows = [this] {
            return xOutput("xdotool", {"search", "--onlyvisible", "--classname", "^kestavon$"})
                .split('\n', Qt::SkipEmptyParts);
        };
        const QStringList before = programWindows();
        if (!clickControl(button))
            return false;
        QStringList menu;
        if (!kvtest::waitUntil([&] {
                menu.clear();
                for (const QString &id : programWindows())
                    if (!before.contains(id))
                        menu << id;
                return !menu.isEmpty();
            }, deadlineMs))
            return false;
        x->run("xdotool", QStringList{"key", "--clearmodifiers"} + keys);
        return kvtest::waitUntil([&] {
            const QStringList now = programWindows();
            return std::none_of(menu.begin(), menu.end(), [&](const QString &id) { return now.contains(id); });
        }, deadlineMs);
    }

    // The manual's page counter ("2 / 5"): the page it shows.
    std::optional<int> manualPage()
    {
        static const QRegularExpression counter(QStringLiteral("^(\\d+) / (\\d+)$"));
        const auto label = controls->find([](const AccessibleControl &c) {
            return c.window == QStringLiteral("用户手册") && counter.match(c.name).hasMatch();
        });
        if (!label)
            return std::nullopt;
        return counter.match(label->name).captured(1).toInt();
    }

    void click(QPoint at)
    {
        // "--sync" waits for a motion, and none comes when the pointer is there already.
        const QString where = xOutput("xdotool", {"getmouselocation", "--shell"});
        if (!where.contains(QStringLiteral("X=%1\n").arg(at.x())) || !where.contains(QStringLiteral("Y=%1\n").arg(at.y())))
            x->run("xdotool", {"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())});
        x->run("xdotool", {"click", "1"});
    }

    // The manual, in front of the settings window, has the keys: Return turns its page.
    void expectTheManualInFrontWithTheKeys(const QString &manual, const QString &settings)
    {
        EXPECT_TRUE(kvtest::waitUntil([&] { return inFrontOf(manual, settings); }, deadlineMs))
            << "the manual is behind the settings window";
        EXPECT_TRUE(kvtest::waitUntil([&] { return focusedWindow() == manual; }, deadlineMs))
            << "the keys go to window " << focusedWindow().toStdString() << ", not to the manual " << manual.toStdString()
            << " (settings window " << settings.toStdString() << ")";
        ASSERT_TRUE(kvtest::waitUntil([&] { return manualPage() == 1; }, deadlineMs)) << "the manual's first page";
        x->run("xdotool", {"key", "Return"});
        EXPECT_TRUE(kvtest::waitUntil([&] { return manualPage() == 2; }, deadlineMs)) << "Return did not turn the manual's page";
        // Nothing put the settings window in front meanwhile.
        EXPECT_TRUE(inFrontOf(manual, settings)) << "the manual went behind the settings window";
    }

private:
    QString m_home;
};

const struct
{
    const char *name;
    bool windowManager;
} desktops[] = {{"openbox", true}, {"no window manager", false}};

} // namespace

TEST_F(WindowOrder, TheFirstStartsManualIsInFrontAndHasTheKeys)
{
    for (const auto &desktop : desktops) {
        SCOPED_TRACE(desktop.name);
        ASSERT_TRUE(startDesktop(desktop.windowManager)) << x->error().toStdString();
        const auto [settings, manual] = launchToManual(nobodyListens());
        ASSERT_FALSE(settings.isEmpty()) << "no settings window";
        ASSERT_FALSE(manual.isEmpty()) << "no manual at the first start";
        expectTheManualInFrontWithTheKeys(manual, settings);
    }
}

// The pop-up comes up over the settings window, behind the manual, and takes the keys;
// once it is answered they are the manual's again.
TEST_F(WindowOrder, TheManualHasTheKeysAgainOnceTheNoticePopUpIsAnswered)
{
    QJsonObject notice = noticefix::notice("e2e-order");
    notice.insert("title", QStringLiteral("E2E 窗口公告"));
    service.serveJson("/api/notices/latest", noticefix::latest(notice));
    for (const auto &desktop : desktops) {
        SCOPED_TRACE(desktop.name);
        ASSERT_TRUE(startDesktop(desktop.windowManager)) << x->error().toStdString();
        const auto [settings, manual] = launchToManual(service.url());
        ASSERT_FALSE(settings.isEmpty()) << "no settings window";
        ASSERT_FALSE(manual.isEmpty()) << "no manual at the first start";
        const QString prompt = waitForWindow(QStringLiteral("^E2E 窗口公告$"));
        ASSERT_FALSE(prompt.isEmpty()) << "no pop-up";

        // The button where it rests, inside the pop-up as the screen has it now (the window
        // manager may still be placing the pop-up when the button is first read).
        std::optional<AccessibleControl> acknowledge;
        ASSERT_TRUE(kvtest::waitUntil([&] {
            const auto before = acknowledge;
            acknowledge = controls->find(QStringLiteral("我已知晓"), QStringLiteral("push button"));
            return acknowledge && !acknowledge->rect.isEmpty() && before && before->rect == acknowledge->rect
                && geometryOf(prompt).contains(acknowledge->rect);
        }, deadlineMs)) << "no \"我已知晓\" on the pop-up";
        click(acknowledge->rect.center());
        ASSERT_TRUE(kvtest::waitUntil([&] { return windowNamed(QStringLiteral("^E2E 窗口公告$")).isEmpty(); }, deadlineMs))
            << "the pop-up stayed";
        expectTheManualInFrontWithTheKeys(manual, settings);
    }
}

// "高级设置" and the manual come up in front of the settings window each time they are
// opened, and stay in front of it when the user clicks the settings window. With a window
// manager, minimising one of them ("_" on its title bar) takes that window alone: the
// settings window and the other one stay on the screen.
TEST_F(WindowOrder, MinimisingTheManualOrTheGeneralSettingsTakesThatWindowAlone)
{
    for (const auto &desktop : desktops) {
        SCOPED_TRACE(desktop.name);
        ASSERT_TRUE(startDesktop(desktop.windowManager)) << x->error().toStdString();
        const auto [settings, manual] = launchToManual(nobodyListens());
        ASSERT_FALSE(settings.isEmpty()) << "no settings window";
        ASSERT_FALSE(manual.isEmpty()) << "no manual at the first start";
        EXPECT_TRUE(kvtest::waitUntil([&] { return inFrontOf(manual, settings); }, deadlineMs));

        // The top bar's "设置": "高级设置" comes up in front of the settings window.
        ASSERT_TRUE(clickControl(QStringLiteral("设置"), QStringLiteral("push button"), QStringLiteral("Kestavon")));
        const QString general = waitForWindow(QStringLiteral("^高级设置$"));
        ASSERT_FALSE(general.isEmpty()) << "no \"高级设置\"";
        EXPECT_TRUE(kvtest::waitUntil([&] { return inFrontOf(general, settings); }, deadlineMs))
            << "\"高级设置\" came up behind the settings window";

        // A click into the settings window leaves both in front of it.
        const auto profiles = waitForControl(QStringLiteral("应用配置"));
        ASSERT_TRUE(profiles) << "no profile column";
        const std::optional<QPoint> inProfiles = pointClearOf(profiles->rect, {manual, general});
        ASSERT_TRUE(inProfiles) << "the manual and \"高级设置\" cover the whole profile column";
        click(*inProfiles);
        EXPECT_TRUE(kvtest::waitUntil([&] { return focusedWindow() == settings; }, deadlineMs))
            << "the keys go to " << focusedWindow().toStdString() << " ("
            << xOutput("xdotool", {"getwindowfocus", "getwindowname"}).toStdString() << "), not to the settings window "
            << settings.toStdString() << "; clicked at " << inProfiles->x() << "," << inProfiles->y()
            << ", under the pointer " << xOutput("xdotool", {"getmouselocation", "--shell"}).simplified().toStdString()
            << "; general " << general.toStdString() << " at " << rectText(geometryOf(general))
            << ", manual " << manual.toStdString() << " at " << rectText(geometryOf(manual))
            << ", settings at " << rectText(geometryOf(settings));
        EXPECT_TRUE(kvtest::waitUntil([&] { return inFrontOf(general, settings) && inFrontOf(manual, settings); },
                                      deadlineMs))
            << "a click into the settings window buried the windows kept in front of it";

        if (desktop.windowManager) {
            x->run("xdotool", {"windowminimize", manual});
            EXPECT_TRUE(kvtest::waitUntil([&] { return iconic(manual); }, deadlineMs)) << "the manual was not minimised";
            EXPECT_FALSE(iconic(settings)) << "minimising the manual minimised the settings window";
            EXPECT_FALSE(iconic(general)) << "minimising the manual minimised \"高级设置\"";
            EXPECT_TRUE(viewable(settings) && viewable(general));
        } else {
            // Something put the settings window over the manual ("高级设置" on top of it).
            x->run("xdotool", {"windowraise", settings});
            x->run("xdotool", {"windowraise", general});
            ASSERT_TRUE(kvtest::waitUntil([&] { return inFrontOf(settings, manual); }, deadlineMs));
        }
        // "打开用户手册" brings the manual in front of the settings window again.
        ASSERT_TRUE(scrollToAndClick(general, QStringLiteral("打开用户手册"), QStringLiteral("push button"),
                                     QStringLiteral("高级设置")));
        EXPECT_TRUE(kvtest::waitUntil([&] { return viewable(manual) && inFrontOf(manual, settings); }, deadlineMs))
            << "the manual did not come up in front of the settings window";

        if (desktop.windowManager) {
            x->run("xdotool", {"windowminimize", general});
            EXPECT_TRUE(kvtest::waitUntil([&] { return iconic(general); }, deadlineMs))
                << "\"高级设置\" was not minimised";
            EXPECT_FALSE(iconic(settings)) << "minimising \"高级设置\" minimised the settings window";
            EXPECT_FALSE(iconic(manual)) << "minimising \"高级设置\" minimised the manual";
            EXPECT_TRUE(viewable(settings) && viewable(manual));
            // Once the program knows it is minimised, a screen reader still finds it by its
            // title and none of it as shown (it was listed nameless, and as showing).
            QStringList listed;
            EXPECT_TRUE(kvtest::waitUntil([&] {
                listed = controls->windows(QStringLiteral("kestavon"));
                return listed.contains(QStringLiteral("高级设置"))
                    && !controls->find([](const AccessibleControl &c) { return c.window == QStringLiteral("高级设置"); });
            }, deadlineMs)) << "the minimised window is listed as shown, or among: "
                       << listed.join(QStringLiteral(", ")).toStdString();
        } else {
            x->run("xdotool", {"windowraise", settings});
            ASSERT_TRUE(kvtest::waitUntil([&] { return inFrontOf(settings, general); }, deadlineMs));
        }
        ASSERT_TRUE(clickControl(QStringLiteral("设置"), QStringLiteral("push button"), QStringLiteral("Kestavon")));
        EXPECT_TRUE(kvtest::waitUntil([&] { return viewable(general) && inFrontOf(general, settings); }, deadlineMs))
            << "\"高级设置\" did not come up in front of the settings window";
    }
}

// An alert of the settings window ("删除预设？") comes up in front of every window of the
// program, the windows kept in front of the settings window too; while it is up, an alert
// of "高级设置" comes and is answered, and the first alert is still in front of them all.
// Once it is answered, "高级设置" is in front of the settings window again.
TEST_F(WindowOrder, AnAlertComesUpAndStaysInFrontOfTheProgramsWindows)
{
    for (const auto &desktop : desktops) {
        SCOPED_TRACE(desktop.name);
        // Wide enough for "高级设置" beside the settings window, as a user moves it aside.
        ASSERT_TRUE(startDesktop(desktop.windowManager, {2300, 1000})) << x->error().toStdString();
        const auto [settings, manual] = launchToManual(nobodyListens());
        ASSERT_FALSE(settings.isEmpty()) << "no settings window";
        ASSERT_FALSE(manual.isEmpty()) << "no manual at the first start";
        ASSERT_TRUE(clickControl(QStringLiteral("设置"), QStringLiteral("push button"), QStringLiteral("Kestavon")));
        const QString general = waitForWindow(QStringLiteral("^高级设置$"));
        ASSERT_FALSE(general.isEmpty()) << "no \"高级设置\"";
        x->run("xdotool", {"windowmove", "--sync", general, "1830", "60"});

        // A second preset, then "删除当前预设" (the last entry): the settings window's alert.
        ASSERT_TRUE(chooseMenuEntry(QStringLiteral("编辑预设"), {"Down", "Down", "Return"})) << "no \"新建预设\"";
        ASSERT_TRUE(chooseMenuEntry(QStringLiteral("编辑预设"), {"Up", "Return"})) << "no \"删除当前预设\"";
        const auto cancel = waitForControl(QStringLiteral("取消"), QStringLiteral("push button"), QStringLiteral("删除预设？"));
        ASSERT_TRUE(cancel) << "no alert \"删除预设？\"";
        const QString alert = windowAround(*cancel);
        ASSERT_FALSE(alert.isEmpty());
        EXPECT_TRUE(kvtest::waitUntil([&] { return inFrontOf(alert, settings); }, deadlineMs));
        EXPECT_TRUE(kvtest::waitUntil([&] { return inFrontOfAll(alert); }, deadlineMs))
            << "the alert came up behind a window of the program";

        // "高级设置" is not blocked: its backup runs and its own alert comes and goes.
        ASSERT_TRUE(clickControl(QStringLiteral("备份本机配置"), QStringLiteral("push button"), QStringLiteral("高级设置")));
        ASSERT_TRUE(answerFilePanel(QStringLiteral("备份本机配置（包含全部设置）"), home.path() + (desktop.windowManager ? "/wm.json" : "/bare.json")))
            << "no backup panel";
        const auto ok = waitForControl(QStringLiteral("好"), QStringLiteral("push button"), QStringLiteral("备份与恢复"));
        ASSERT_TRUE(ok) << "no backup alert";
        click(ok->rect.center());
        ASSERT_TRUE(kvtest::waitUntil([&] {
            return !controls->find(QStringLiteral("好"), QStringLiteral("push button"), QStringLiteral("备份与恢复"));
        }, deadlineMs)) << "the backup alert stayed";

        EXPECT_TRUE(viewable(alert)) << "the settings window's alert went";
        EXPECT_TRUE(kvtest::waitUntil([&] { return inFrontOfAll(alert); }, deadlineMs))
            << "the settings window's alert is behind another window of the program";

        // Answered: "高级设置" and the manual are in front of the settings window again.
        ASSERT_TRUE(clickControl(QStringLiteral("取消"), QStringLiteral("push button"), QStringLiteral("删除预设？")));
        EXPECT_TRUE(kvtest::waitUntil([&] { return !viewable(alert); }, deadlineMs));
        EXPECT_TRUE(kvtest::waitUntil([&] { return inFrontOf(general, settings) && inFrontOf(manual, settings); },
                                      deadlineMs))
            << "the windows kept in front of the settings window stayed behind it";
    }
}
