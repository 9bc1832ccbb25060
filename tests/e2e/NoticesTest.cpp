// The real program against a notice service that the test runs itself on 127.0.0.1: the
// launch pop-up over the settings window, acknowledged once and gone at the next launch,
// and a launch without any service, which neither hangs nor pops anything up.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
    quint16 closedPort = 0;
    {
        kvtest::HttpTestServer gone;
        closedPort = gone.port();
    }
    auto *app = launch(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(closedPort)));
    ASSERT_TRUE(waitForWindow(QStringLiteral("^Kestavon$"), 20000));
    kvtest::waitUntil([] { return false; }, 1500);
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
}
