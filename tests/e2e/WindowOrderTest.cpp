// The first start's windows on a desktop with a window manager (openbox) and on one
// without any: the manual comes up in front of the settings window and takes the keys,
// also once the notice pop-up that comes up over the settings window has been answered.
// What is checked is what the user meets: which window the screen shows on top, which
// one the keyboard reaches, and the manual turning its page on Return.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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

    // A fresh desktop, with or without a window manager, and a user who never started the
    // program: the manual opens at the first start.
    bool startDesktop(bool withWindowManager)
    {
        controls.reset();
        x.reset();
        windowManager = withWindowManager;
        kvtest::XServer::Options options;
        options.size = {1600, 1000};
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

    QString waitForWindow(const QString &regex, int timeoutMs = 20000)
    {
        QString id;
        kvtest::waitUntil([&] { return !(id = windowNamed(regex)).isEmpty(); }, timeoutMs);
        return id;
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
        x->run("xdotool", {"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())});
        x->run("xdotool", {"click", "1"});
    }

    // The manual, in front of the settings window, has the keys: Return turns its page.
    void expectTheManualInFrontWithTheKeys(const QString &manual, const QString &settings)
    {
        EXPECT_TRUE(kvtest::waitUntil([&] { return inFrontOf(manual, settings); }, 10000))
            << "the manual is behind the settings window";
        EXPECT_TRUE(kvtest::waitUntil([&] { return focusedWindow() == manual; }, 10000))
            << "the keys go to window " << focusedWindow().toStdString() << ", not to the manual " << manual.toStdString()
            << " (settings window " << settings.toStdString() << ")";
        ASSERT_TRUE(kvtest::waitUntil([&] { return manualPage() == 1; }, 15000)) << "the manual's first page";
        x->run("xdotool", {"key", "Return"});
        EXPECT_TRUE(kvtest::waitUntil([&] { return manualPage() == 2; }, 10000)) << "Return did not turn the manual's page";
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
        launch(nobodyListens());
        const QString settings = waitForWindow(QStringLiteral("^Kestavon$"));
        ASSERT_FALSE(settings.isEmpty()) << "no settings window";
        const QString manual = waitForWindow(QStringLiteral("^用户手册$"));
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
        launch(service.url());
        const QString settings = waitForWindow(QStringLiteral("^Kestavon$"));
        ASSERT_FALSE(settings.isEmpty()) << "no settings window";
        const QString manual = waitForWindow(QStringLiteral("^用户手册$"));
        ASSERT_FALSE(manual.isEmpty()) << "no manual at the first start";
        const QString prompt = waitForWindow(QStringLiteral("^E2E 窗口公告$"));
        ASSERT_FALSE(prompt.isEmpty()) << "no pop-up";

        std::optional<AccessibleControl> acknowledge;
        ASSERT_TRUE(kvtest::waitUntil([&] {
            acknowledge = controls->find(QStringLiteral("我已知晓"), QStringLiteral("push button"));
            return acknowledge && !acknowledge->rect.isEmpty();
        }, 15000)) << "no \"我已知晓\" on the pop-up";
        click(acknowledge->rect.center());
        ASSERT_TRUE(kvtest::waitUntil([&] { return windowNamed(QStringLiteral("^E2E 窗口公告$")).isEmpty(); }, 10000))
            << "the pop-up stayed";
        expectTheManualInFrontWithTheKeys(manual, settings);
    }
}
