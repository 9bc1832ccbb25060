/*
 * Runs the notice store against a local HTTP server and a settings file in a temporary directory.
 * A load fetches notices, updates the store's latest, presented and history state, and then calls
 * back, so the tests wait for the callback or the loading flag before they read results.
 * Acknowledged ids and ignored update keys go through the shared settings, which is how a second
 * store can play the next launch. Other tests cover the pop-up rules, overlapping loads, failures
 * and the cap on kept notices.
 */
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

#include "NoticeFixtures.h"
#include "model/UserDefaults.h"
#include "online/InAppNoticeStore.h"
#include "online/NetworkClient.h"
#include "support/HttpTestServer.h"

namespace {

using Server = kvtest::HttpTestServer;

// Each test gets its own server and settings, so nothing acknowledged in one test is seen by
// another.
class InAppNoticeStorage : public ::testing::Test
{
protected:
    Server server;
    NetworkClient network;
    QTemporaryDir dir;
    // Must be declared after dir: its initializer uses the path, and members are destroyed in
    // reverse order, so the settings are closed before the directory is removed.
    std::unique_ptr<QSettings> defaults{UserDefaults::open(dir.path() + "/Kestavon.conf")};
    // The version the store compares updates with. The lambda given to each store reads this
    // member through the fixture, so a store must not outlive the test.
    AppVersionInfo running{QStringLiteral("1.2.0"), QStringLiteral("5")};

    // A fresh store on the same settings: the next launch.
    std::unique_ptr<InAppNoticeStore> launch(int timeoutMs = 5000)
    {
        return std::make_unique<InAppNoticeStore>(
            *defaults, InAppNoticeAPIClient(server.url(), network, timeoutMs), [this] { return running; });
    }

    // Turns the asynchronous load into a blocking one. The store's state may be read once this
    // returns. A failed ASSERT leaves only this helper, not the calling test.
    static void loadLatest(InAppNoticeStore &s)
    {
        bool done = false;
        s.loadLatest([&] { done = true; });
        ASSERT_TRUE(kvtest::waitUntil([&] { return done; }));
    }

    static void loadHistory(InAppNoticeStore &s)
    {
        bool done = false;
        s.loadHistory([&] { done = true; });
        ASSERT_TRUE(kvtest::waitUntil([&] { return done; }));
    }
};

} // namespace

// Follows a plain notice through two launches: it is presented, acknowledged, and at the next
// launch still the latest but no longer presented.
TEST_F(InAppNoticeStorage, PlainNoticePopsUpUntilAcknowledged)
{
    server.serveJson("/api/notices/latest", noticefix::latest(noticefix::notice("n1")));
    auto store = launch();
    loadLatest(*store);
    ASSERT_TRUE(store->presentedNotice().has_value());
    EXPECT_EQ(store->presentedNotice()->id, QStringLiteral("n1"));
    EXPECT_EQ(store->latestNotice(), store->presentedNotice());
    EXPECT_FALSE(store->errorMessage().has_value());

    // Acknowledging another notice changes nothing shown; twice the same id stays one.
    const auto other = InAppNotice::fromJson(noticefix::notice("other"));
    store->acknowledge(*other);
    store->acknowledge(*other);
    EXPECT_TRUE(store->presentedNotice().has_value());
    store->acknowledge(*store->presentedNotice());
    EXPECT_FALSE(store->presentedNotice().has_value());
    // The id of a notice that was never loaded is kept as well, since acknowledging does not look
    // at what is shown.
    EXPECT_EQ(store->acknowledgedIDs(), (QSet<QString>{"n1", "other"}));

    auto next = launch();
    loadLatest(*next);
    EXPECT_TRUE(next->latestNotice().has_value());
    EXPECT_FALSE(next->presentedNotice().has_value());
}

TEST_F(InAppNoticeStorage, PopUpRules)
{
    struct Case
    {
        const char *what;
        QJsonObject notice;
        bool pops;
    };
    QJsonObject unpublished = noticefix::notice("a");
    unpublished.insert("isPublished", false);
    // Version 9.0 is far above the running 1.2.0, so only the flag can keep this one quiet.
    QJsonObject quiet = noticefix::update("b", "9.0", "1");
    quiet.insert("shouldPopup", false);
    const Case cases[] = {
        {"unpublished", unpublished, false},
        {"no pop-up wanted", quiet, false},
        {"older update", noticefix::update("c", "1.1.9", "99"), false},
        {"same version and build", noticefix::update("d", "1.2", "5"), false},
        {"same version, higher build", noticefix::update("e", "1.2.0", "6"), true},
        {"newer version", noticefix::update("f", "1.3", "1"), true},
        {"builds alone decide", noticefix::update("g", "", "6"), true},
    };
    // Nothing has been acknowledged or ignored in this store, so the outcomes rest on the notice
    // and the running version alone.
    auto store = launch();
    for (const Case &c : cases) {
        const auto n = InAppNotice::fromJson(c.notice);
        ASSERT_TRUE(n.has_value()) << c.what;
        // The version is compared first and the build only breaks a tie: 1.1.9 loses to 1.2.0
        // despite build 99 against 5. "1.2" equals "1.2.0", so build 5 is no update and build 6
        // is. With an empty version, 6 against 5 decides.
        EXPECT_EQ(store->shouldPresent(*n, running.shortVersion, running.build), c.pops) << c.what;
        // The two answers part only for the quiet update: it asks for no pop-up, yet it can still
        // be installed.
        EXPECT_EQ(store->canUpdate(*n), c.notice.value("noticeType") == "update"
                                            && (c.pops || QString(c.what) == "no pop-up wanted"))
            << c.what;
    }
}

TEST_F(InAppNoticeStorage, UpdateNoticesComeBackUntilTheirVersionIsIgnored)
{
    server.serveJson("/api/notices/latest", noticefix::latest(noticefix::update("u1", "2.1", "305")));
    auto store = launch();
    loadLatest(*store);
    ASSERT_TRUE(store->presentedNotice().has_value());
    // Acknowledging an update does not stop it popping up at the next launch.
    store->acknowledge(*store->presentedNotice());
    // A new store has to be launched here, because acknowledging has already closed the pop-up in
    // the first one.
    auto second = launch();
    loadLatest(*second);
    ASSERT_TRUE(second->presentedNotice().has_value());
    second->ignoreUpdate(*second->presentedNotice());
    EXPECT_FALSE(second->presentedNotice().has_value());
    // Ignoring stores version and build joined by "#", not the notice's id, which is why u2 below
    // is silenced along with u1.
    EXPECT_EQ(second->ignoredUpdateKeys(), QSet<QString>{"2.1#305"});

    // Another id with the same version and build stays quiet too; canUpdate ignores the list.
    server.serveJson("/api/notices/latest", noticefix::latest(noticefix::update("u2", "2.1", "305")));
    auto third = launch();
    loadLatest(*third);
    EXPECT_EQ(third->latestNotice()->id, QStringLiteral("u2"));
    EXPECT_FALSE(third->presentedNotice().has_value());
    EXPECT_TRUE(third->canUpdate(*third->latestNotice()));

    // The "#" key of an update without version and build survives the settings file.
    auto blank = InAppNotice::fromJson(noticefix::update("u3", "", ""));
    // Any update can be ignored, not just the one being presented.
    third->ignoreUpdate(*blank);
    EXPECT_TRUE(launch()->ignoredUpdateKeys().contains(QStringLiteral("#")));
}

// An answer of "no notice" is a successful load: it clears the latest notice, but a pop-up already
// open stays until the user deals with it.
TEST_F(InAppNoticeStorage, NoNoticeLeavesThePopUpAlone)
{
    server.serveJson("/api/notices/latest", noticefix::latest(noticefix::notice("n1")));
    auto store = launch();
    loadLatest(*store);
    server.serveJson("/api/notices/latest", R"({"notice": null})");
    loadLatest(*store);
    EXPECT_FALSE(store->latestNotice().has_value());
    EXPECT_EQ(store->presentedNotice()->id, QStringLiteral("n1"));
}

TEST_F(InAppNoticeStorage, LoadingFlagHoldsUntilTheLastOverlappingLoadEnds)
{
    // The history answers at once, the latest notice only when the test lets it.
    Server::Response slow;
    slow.body = noticefix::latest(noticefix::notice("n1"));
    // Holding the answer fixes the order in which the loads end, without relying on delays.
    slow.holdUntilReleased = true;
    server.serve("/api/notices/latest", slow);
    server.serveJson("/api/notices", noticefix::history({noticefix::notice("h1")}));
    auto store = launch();
    // The spy has to be connected before the first load, or the change to "loading" would go
    // uncounted.
    QSignalSpy flag(store.get(), &InAppNoticeStore::isLoadingChanged);
    bool latestDone = false;
    bool historyDone = false;
    store->loadLatest([&] { latestDone = true; });
    store->loadHistory([&] { historyDone = true; });
    // The flag is already set when the load calls return, before any answer has come in.
    EXPECT_TRUE(store->isLoading());
    ASSERT_TRUE(kvtest::waitUntil([&] { return historyDone; }));
    EXPECT_FALSE(latestDone);
    EXPECT_TRUE(store->isLoading());   // the launch load still runs
    EXPECT_EQ(store->notices().size(), 1);
    // The history may finish before the other request has reached the server, so wait for both
    // before releasing the held answer.
    ASSERT_TRUE(server.waitForRequests(2));
    server.releaseHeld();
    ASSERT_TRUE(kvtest::waitUntil([&] { return latestDone; }));
    EXPECT_FALSE(store->isLoading());
    EXPECT_EQ(flag.size(), 2);   // on once, off once
}

TEST_F(InAppNoticeStorage, FailedLoadsKeepTheDataAndShowTheError)
{
    server.serveJson("/api/notices", noticefix::history({noticefix::notice("a"), noticefix::notice("b")}));
    auto store = launch();
    EXPECT_TRUE(store->unreadNotices().isEmpty());   // nothing before the first history load
    loadHistory(*store);
    ASSERT_EQ(store->unreadNotices().size(), 2);
    // Unread means loaded but not acknowledged: acknowledging "a" leaves "b" without another
    // request.
    store->acknowledge(store->notices().at(0));
    ASSERT_EQ(store->unreadNotices().size(), 1);
    EXPECT_EQ(store->unreadNotices().at(0).id, QStringLiteral("b"));

    // The status decides the message here, and the two notices loaded earlier stay in place.
    server.serveJson("/api/notices", "{}", 503);
    loadHistory(*store);
    EXPECT_EQ(store->notices().size(), 2);
    EXPECT_EQ(store->errorMessage(), QStringLiteral("请求失败（503）"));
    EXPECT_FALSE(store->isLoading());

    // The next load clears the error as it starts; a silent service ends in a time-out.
    Server::Response never;
    never.neverAnswer = true;
    server.serve("/api/notices", never);
    // The short limit of 150 ms lets the silent history request fail quickly.
    auto impatient = launch(150);
    server.serveJson("/api/notices/latest", "{}", 404);
    loadLatest(*impatient);
    EXPECT_EQ(impatient->errorMessage(), QStringLiteral("请求失败（404）"));
    // Loaded without a callback, so the test can check the cleared error before the answer and
    // then wait on the loading flag instead.
    impatient->loadHistory();
    EXPECT_FALSE(impatient->errorMessage().has_value());
    ASSERT_TRUE(kvtest::waitUntil([&] { return !impatient->isLoading(); }));
    EXPECT_EQ(impatient->errorMessage(), QStringLiteral("请求超时。"));
}

// A number stored where the list of ids belongs must neither break reading nor block later writes.
TEST_F(InAppNoticeStorage, ListsOfTheWrongTypeReadAsEmpty)
{
    // Set before the launch, so the store meets the wrong type on its first read.
    defaults->setValue(InAppNoticeStore::AcknowledgedIDsKey, 12);
    auto store = launch();
    EXPECT_TRUE(store->acknowledgedIDs().isEmpty());
    store->acknowledge(*InAppNotice::fromJson(noticefix::notice("x")));
    EXPECT_EQ(store->acknowledgedIDs(), QSet<QString>{"x"});
    store->acknowledge(*InAppNotice::fromJson(noticefix::notice("y")));
    // Reading through a new store shows that the list replaced the number in the settings and that
    // the second id was added to the first.
    EXPECT_EQ(launch()->acknowledgedIDs(), (QSet<QString>{"x", "y"}));
}

TEST_F(InAppNoticeStorage, TheHistoryKeepsABoundedNumberOfNotices)
{
    // Ten thousand small notices fit in one reply; the store keeps the newest ones, in the
    // service's order, and no more.
    QList<QJsonObject> many;
    for (int i = 0; i < 10000; ++i)
        many.append(noticefix::notice(QStringLiteral("n%1").arg(i)));
    // The client accepts at most 4,194,304 bytes, so ten thousand notices fit only while each
    // takes under about 419 bytes. A larger fixture notice would turn this into a size error.
    server.serveJson("/api/notices", noticefix::history(many));
    auto store = launch();
    loadHistory(*store);
    ASSERT_EQ(store->notices().size(), InAppNoticeStore::MaxKeptNotices);
    EXPECT_EQ(store->notices().first().id, QStringLiteral("n0"));
    // Ids count up from n0, so a list cut at its end finishes with the limit minus one.
    EXPECT_EQ(store->notices().last().id, QStringLiteral("n%1").arg(InAppNoticeStore::MaxKeptNotices - 1));
    // Dropping the surplus is not reported as a failed load.
    EXPECT_FALSE(store->errorMessage().has_value());
}
