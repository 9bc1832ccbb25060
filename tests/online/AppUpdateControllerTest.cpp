/*
 * Drives an AppUpdateController against a local HTTP server and checks the status text, the order
 * of its hooks and which pages it opens. The fixture's hooks write what happens into calls, shown
 * and opened, and userWantsDownload is the answer they give for the user. A test first tells the
 * server what to serve, then gets a controller from make() and runs check(), which returns after
 * the outcome had time to be presented. The lists grow from check to check within a test unless
 * they are cleared.
 */
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>

#include "NoticeFixtures.h"
#include "online/AppUpdateController.h"
#include "online/NetworkClient.h"
#include "support/HttpTestServer.h"

namespace {

using Server = kvtest::HttpTestServer;
using Outcome = AppUpdateController::Outcome;

// The hooks made here capture the fixture itself, so a controller must not outlive it. The tests
// keep theirs in a local variable, which is gone before the fixture is torn down.
class AppUpdateChecks : public ::testing::Test
{
protected:
    Server server;
    NetworkClient network;
    QStringList calls;
    bool userWantsDownload = false;
    QList<Outcome> shown;
    QList<QUrl> opened;

    // The default of 5000 ms lies below the 10000 ms that check() waits, so a request that times
    // out still ends inside the wait.
    std::unique_ptr<AppUpdateController> make(int timeoutMs = 5000)
    {
        AppUpdateController::Hooks hooks;
        hooks.dismissNoticeInterface = [this] { calls << "dismiss"; };
        hooks.activateApplication = [this] { calls << "activate"; };
        hooks.presentOutcome = [this](const Outcome &o) {
            calls << "present";
            shown << o;
            return userWantsDownload;
        };
        hooks.openURL = [this](const QUrl &u) {
            opened << u;
            return true;
        };
        // The verdicts in these tests hang on this version: 1.2 with build 5 equals it, 1.3 is
        // newer, 1.1 is older whatever its build.
        hooks.runningVersion = [] { return AppVersionInfo{QStringLiteral("1.2.0"), QStringLiteral("5")}; };
        hooks.delayMs = 10;
        return std::make_unique<AppUpdateController>(
            InAppNoticeAPIClient(server.url(), network, timeoutMs), hooks);
    }

    static void check(AppUpdateController &c)
    {
        // The spy is set up before the check starts so that the signal cannot be missed. The
        // status text is compared before the event loop runs again, so it has to be set within
        // checkForUpdates() itself.
        QSignalSpy finished(&c, &AppUpdateController::checkFinished);
        c.checkForUpdates();
        EXPECT_EQ(c.statusMessage(), QStringLiteral("正在检查更新..."));
        ASSERT_TRUE(finished.wait(10000));
        kvtest::waitUntil([] { return false; }, 50);   // let the outcome be presented
    }
};

} // namespace

TEST_F(AppUpdateChecks, StatusSaysHowEachCheckEnded)
{
    auto c = make();
    EXPECT_FALSE(c->statusMessage().has_value());

    // Newest applicable update among the history: the highest newer version, published.
    QJsonObject unpublished = noticefix::update("u9", "9.0", "1");
    // 9.0 would win if it were published. Of the others, 2.0 beats 1.3, and 1.1 stays older than
    // 1.2.0 although its build 99 is above 5.
    unpublished.insert("isPublished", false);
    server.serveJson("/api/notices", noticefix::history({noticefix::update("u1", "1.3", "1"), noticefix::notice("n"),
                                                         noticefix::update("u2", "2.0", "4"), unpublished,
                                                         noticefix::update("old", "1.1", "99")}));
    check(*c);
    EXPECT_EQ(c->statusMessage(), QStringLiteral("发现新版本 v2.0"));
    // This holds the hooks to one call each in this order. It has to stand before the next
    // check(), which adds to the same list.
    EXPECT_EQ(calls, (QStringList{"dismiss", "activate", "present"}));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.at(0).update->id, QStringLiteral("u2"));
    EXPECT_TRUE(opened.isEmpty());   // nothing opened without the user's choice

    // 1.2 counts as 1.2.0 and the builds are equal, so there is nothing newer. The text names the
    // running version, not the one in the notice.
    server.serveJson("/api/notices", noticefix::history({noticefix::update("old", "1.2", "5")}));
    check(*c);
    EXPECT_EQ(c->statusMessage(), QStringLiteral("已是最新版本（v1.2.0）"));

    server.serveJson("/api/notices", "{}", 500);
    check(*c);
    EXPECT_EQ(c->statusMessage(), QStringLiteral("检查更新失败：请求失败（500）"));
    EXPECT_FALSE(c->isChecking());
}

TEST_F(AppUpdateChecks, SilentServiceEndsTheCheckToo)
{
    Server::Response never;
    never.neverAnswer = true;
    server.serve("/api/notices", never);
    // The client gives up after 150 ms. Without that limit the unanswered request would hold the
    // check until the wait in check() fails.
    auto c = make(150);
    check(*c);
    EXPECT_EQ(c->statusMessage(), QStringLiteral("检查更新失败：请求超时。"));
}

TEST_F(AppUpdateChecks, DownloadPageOpensOnlyOnTheUsersChoiceAndOnlyOnTheWeb)
{
    userWantsDownload = true;
    auto c = make();
    struct Case
    {
        QJsonValue downloadUrl;
        const char *opened;   // nullptr: nothing
    } cases[] = {
        {"https://downloads.example.test/k.tar.gz", "https://downloads.example.test/k.tar.gz"},
        {"file:///usr/bin/xterm", nullptr},
        {"javascript:alert(1)", nullptr},
        {"kestavon-helper://run", nullptr},
        {QJsonValue::Null, nullptr},
    };
    // One controller serves all the cases, so opened is emptied before each check. The user agrees
    // every time; what keeps a page shut is the address alone, as with file:, javascript:, a
    // private scheme or null.
    for (const Case &cs : cases) {
        QJsonObject u = noticefix::update("u", "3.0", "1");
        u.insert("downloadUrl", cs.downloadUrl);
        server.serveJson("/api/notices", noticefix::history({u}));
        opened.clear();
        check(*c);
        if (cs.opened)
            EXPECT_EQ(opened, QList<QUrl>{QUrl(QString::fromLatin1(cs.opened))});
        else
            EXPECT_TRUE(opened.isEmpty()) << cs.downloadUrl.toString().toStdString();
    }
}

TEST_F(AppUpdateChecks, ASecondClickJoinsTheRunningCheck)
{
    Server::Response slow;
    slow.body = noticefix::history({});
    // The delay keeps the first check running when the second call comes right after it.
    slow.delayMs = 100;
    server.serve("/api/notices", slow);
    auto c = make();
    QSignalSpy finished(c.get(), &AppUpdateController::checkFinished);
    c->checkForUpdates();
    c->checkForUpdates();
    ASSERT_TRUE(finished.wait(10000));
    // Runs on for 150 ms, longer than the server's delay of 100 ms, so that a second request or a
    // second signal would show up in the counts below. The notice interface is dismissed on both
    // clicks all the same.
    kvtest::waitUntil([] { return false; }, 150);
    EXPECT_EQ(finished.size(), 1);
    EXPECT_EQ(server.requests.size(), 1);
    EXPECT_EQ(calls.count("dismiss"), 2);
}
