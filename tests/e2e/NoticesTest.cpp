// The real program against a notice service that the test runs itself on 127.0.0.1: the
// launch pop-up over the settings window, acknowledged once and gone at the next launch,
// and launches without any service or with one that never answers, which neither hang
// nor pop anything up.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>

#include "../online/NoticeFixtures.h"
#include "support/HttpTestServer.h"
#include "support/XServer.h"

namespace {

class NoticesDesktop : public ::testing::Test
{
protected:
    kvtest::XServer x;
    kvtest::HttpTestServer service;
    QTemporaryDir home;

    void SetUp() override
    {
        ASSERT_TRUE(x.start()) << x.error().toStdString();
        // The user manual has been seen, so only the settings window opens at launch.
        QDir().mkpath(home.path() + "/config/Kestavon");
        QFile conf(home.path() + "/config/Kestavon/Kestavon.conf");
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
        conf.write("[General]\nkestavon.userManual.seenVersion=1\nkestavon.analytics.enabled=false\n");
    }

    kvtest::ChildProcess *launch(const QUrl &noticeBase)
    {
        const QString base = noticeBase.toString();
        return x.spawn(QStringLiteral(KESTAVON_BINARY), {},
                       {"HOME=" + home.path(), "XDG_CONFIG_HOME=" + home.path() + "/config",
                        "XDG_DATA_HOME=" + home.path() + "/data", "KESTAVON_NOTICE_API_BASE_URL=" + base,
                        "KESTAVON_ACCOUNT_API_BASE_URL=" + base});
    }

    QString windowNamed(const QString &regex)
    {
        QString out;
        x.run("xdotool", {"search", "--onlyvisible", "--name", regex}, 5000, &out);
        return out.split('\n', Qt::SkipEmptyParts).value(0).trimmed();
    }

    // Waits while the test's own service keeps answering.
    bool waitForWindow(const QString &regex, int timeoutMs)
    {
        return kvtest::waitUntil([&] { return !windowNamed(regex).isEmpty(); }, timeoutMs);
    }

    // Our windows' ids from the bottom of the window manager's stack to its top.
    QStringList stackingOrder()
    {
        QString out;
        x.run("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"}, 5000, &out);
        QStringList ids;
        for (const QString &hex : out.section('#', 1).split(',', Qt::SkipEmptyParts))
            ids << QString::number(hex.trimmed().toULongLong(nullptr, 16));
        return ids;
    }

    // Whether the window `upper` is stacked above the window `lower`.
    bool stackedAbove(const QString &upper, const QString &lower)
    {
        const QStringList order = stackingOrder();
        return order.indexOf(upper) > order.indexOf(lower) && order.contains(lower);
    }

    QString settingsFile() const
    {
        QFile f(home.path() + "/config/Kestavon/Kestavon.conf");
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }
};

} // namespace

TEST_F(NoticesDesktop, LaunchPopUpShowsOnceAndStaysGoneAfterAcknowledging)
{
    QJsonObject notice = noticefix::notice("e2e-1");
    notice.insert("title", QStringLiteral("E2E 启动公告"));
    service.serveJson("/api/notices/latest", noticefix::latest(notice));

    auto *first = launch(service.url());
    ASSERT_TRUE(waitForWindow(QStringLiteral("^Kestavon$"), 20000)) << "no settings window";
    ASSERT_TRUE(waitForWindow(QStringLiteral("^E2E 启动公告$"), 10000)) << "no pop-up";
    EXPECT_EQ(service.requests.first().path, QStringLiteral("/api/notices/latest"));

    // "我已知晓" is the sheet's default button.
    const QString prompt = windowNamed(QStringLiteral("^E2E 启动公告$"));
    x.run("xdotool", {"windowactivate", "--sync", prompt});
    x.run("xdotool", {"key", "--window", prompt, "Return"});
    ASSERT_TRUE(kvtest::waitUntil([&] { return windowNamed(QStringLiteral("^E2E 启动公告$")).isEmpty(); }, 10000));
    ASSERT_TRUE(kvtest::waitUntil([&] { return settingsFile().contains(QStringLiteral("e2e-1")); }, 5000));
    first->stop(3000);

    // The next launch fetches the same notice and shows no pop-up.
    const qsizetype before = service.requests.size();
    launch(service.url());
    ASSERT_TRUE(waitForWindow(QStringLiteral("^Kestavon$"), 20000));
    ASSERT_TRUE(kvtest::waitUntil([&] { return service.requests.size() > before; }, 10000));
    kvtest::waitUntil([] { return false; }, 1500);   // room for a pop-up that must not come
    EXPECT_TRUE(windowNamed(QStringLiteral("^E2E 启动公告$")).isEmpty());
}

TEST_F(NoticesDesktop, NoServiceNothingHangsNothingPopsUp)
{
    // No service, and a service that takes the request and never says a word: the case
    // that would hold a program that waits on the network.
    quint16 closedPort = 0;
    {
        kvtest::HttpTestServer gone;
        closedPort = gone.port();
    }
    kvtest::HttpTestServer::Response never;
    never.neverAnswer = true;
    service.serve("/api/notices/latest", never);
    service.serve("/api/notices", never);
    const struct
    {
        const char *name;
        QUrl base;
        bool requestHangs;
    } cases[] = {
        {"nothing listens", QUrl(QStringLiteral("http://127.0.0.1:%1").arg(closedPort)), false},
        {"the service never answers", service.url(), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto *app = launch(c.base);
        ASSERT_TRUE(waitForWindow(QStringLiteral("^Kestavon$"), 20000));
        if (c.requestHangs) {
            ASSERT_TRUE(kvtest::waitUntil([&] { return service.pendingAnswers() >= 1; }, 20000))
                << "the launch asked for no notice";
        }
        kvtest::waitUntil([] { return false; }, 1500);   // room for a pop-up that must not come
        EXPECT_TRUE(app->isRunning());
        QString all;
        x.run("xdotool", {"search", "--onlyvisible", "--name", "."}, 5000, &all);
        int visible = 0;
        for (const QString &id : all.split('\n', Qt::SkipEmptyParts)) {
            QString name;
            x.run("xdotool", {"getwindowname", id.trimmed()}, 5000, &name);
            if (!name.trimmed().isEmpty() && name.trimmed() != QStringLiteral("Kestavon"))
                ADD_FAILURE() << "unexpected window " << name.toStdString();
            ++visible;
        }
        EXPECT_GE(visible, 1);
        // The request still open does not hold the quit either.
        ASSERT_EQ(::kill(pid_t(app->pid()), SIGTERM), 0);
        EXPECT_EQ(app->waitForExit(30000), 0) << "the program did not end on SIGTERM";
    }
}

// A first start with a notice to pop up: the settings window, the manual in front of it and
// the pop-up over the settings window. The manual stays in front of the settings window
// while the pop-up is up (the window manager lifts the settings window with its pop-up).
TEST_F(NoticesDesktop, TheFirstStartsManualStaysInFrontOfThePopUpsSettingsWindow)
{
    QFile conf(home.path() + "/config/Kestavon/Kestavon.conf");
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly | QIODevice::Truncate));
    conf.write("[General]\nkestavon.analytics.enabled=false\n");
    conf.close();
    QJsonObject notice = noticefix::notice("e2e-manual");
    notice.insert("title", QStringLiteral("E2E 首启公告"));
    service.serveJson("/api/notices/latest", noticefix::latest(notice));

    launch(service.url());
    ASSERT_TRUE(waitForWindow(QStringLiteral("^Kestavon$"), 20000)) << "no settings window";
    ASSERT_TRUE(waitForWindow(QStringLiteral("^用户手册$"), 10000)) << "no manual at the first start";
    ASSERT_TRUE(waitForWindow(QStringLiteral("^E2E 首启公告$"), 10000)) << "no pop-up";
    const QString settings = windowNamed(QStringLiteral("^Kestavon$"));
    const QString manual = windowNamed(QStringLiteral("^用户手册$"));
    EXPECT_TRUE(kvtest::waitUntil([&] { return stackedAbove(manual, settings); }, 10000))
        << "the manual is behind the settings window while the pop-up is up";

    EXPECT_FALSE(windowNamed(QStringLiteral("^用户手册$")).isEmpty()) << "the manual went";
}
