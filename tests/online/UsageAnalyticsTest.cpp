/*
 * Drives UsageAnalytics against a test HTTP server, with a clock the tests set and a settings file
 * in a temporary directory. The fixture's make() builds each instance over the same settings and
 * gives it callbacks that read fixture fields, so a test moves the day, the profile flag or the
 * service address by assigning a field. Tests record counts and milestones, flush by hand, then
 * compare the requests the server kept with the records left in the instance. A second make() over
 * the same settings plays the part of a restart.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

#include "model/UserDefaults.h"
#include "online/NetworkClient.h"
#include "online/UsageAnalytics.h"
#include "support/HttpTestServer.h"

namespace {

// The reports arrive at the shared test service; its base URL carries a path that the
// endpoint rule must drop.
QUrl reportBase(const kvtest::HttpTestServer &server)
{
    return server.url(QStringLiteral("/ignored/base"));
}

// `dir` must stay declared before `defaults`, whose initializer uses its path. Members are
// destroyed in reverse order, so the settings are also gone before the directory is removed.
class UsageCounts : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    std::unique_ptr<QSettings> defaults{UserDefaults::open(dir.path() + "/Kestavon.conf")};
    // 04:00 UTC is noon in Shanghai (UTC+8), so this moment has the day key 2025-03-10. Moving it
    // by whole days keeps it at noon, far from a change of day.
    QDateTime now = QDateTime(QDate(2025, 3, 10), QTime(4, 0), Qt::UTC);
    std::optional<QUrl> base;
    bool hasProfile = false;
    NetworkClient network;

    // The callbacks capture `this` and read the fields at the time of each call, so a test may
    // change `now`, `base` or `hasProfile` after creation. The returned object must therefore not
    // outlive the fixture.
    std::unique_ptr<UsageAnalytics> make()
    {
        UsageAnalytics::Environment env;
        env.now = [this] { return now; };
        env.hasAppProfile = [this] { return hasProfile; };
        env.baseURL = [this] { return base; };
        env.flushDelayMs = 60 * 60 * 1000; // tests flush by hand
        return std::make_unique<UsageAnalytics>(*defaults, network, env);
    }

    // Flushes and returns the value that flushFinished carries; false also comes back when no
    // signal arrives within 10 seconds.
    static bool flushAndWait(UsageAnalytics &a)
    {
        // The spy is connected before flush() so that a signal emitted inside that call is caught
        // too. wait() only reacts to a further emission, hence the isEmpty() check in front of it.
        QSignalSpy done(&a, &UsageAnalytics::flushFinished);
        a.flush();
        if (done.isEmpty() && !done.wait(10000))
            return false;
        return done.first().first().toBool();
    }
};

} // namespace

// Turning the switch off clears the records, cancels the planned flush and makes later calls do
// nothing. A milestone reported while off must not enter the seen list either.
TEST_F(UsageCounts, CountsPerDayAndNothingWhileOff)
{
    auto a = make();
    EXPECT_TRUE(a->isEnabled());
    EXPECT_FALSE(a->isFlushScheduled());
    a->incrementCount(QStringLiteral("shortcut"));
    a->incrementCount(QStringLiteral("shortcut"));
    a->incrementCount(QStringLiteral("shell_script"));
    EXPECT_TRUE(a->isFlushScheduled());
    const auto day = a->records().value(QStringLiteral("2025-03-10"));
    EXPECT_EQ(day.actionCounts.value(QStringLiteral("shortcut")), 2);
    EXPECT_EQ(day.actionCounts.value(QStringLiteral("shell_script")), 1);

    // Kept across a restart.
    auto again = make();
    // The first instance is still alive and has not flushed, so incrementCount() itself must have
    // written the counts to the settings.
    EXPECT_EQ(again->records().value(QStringLiteral("2025-03-10")).actionCounts.value("shortcut"), 2);

    again->setEnabled(false);
    EXPECT_TRUE(again->records().isEmpty());
    EXPECT_FALSE(again->isFlushScheduled());
    again->incrementCount(QStringLiteral("text"));
    again->recordMilestone(UsageAnalytics::Milestone::ManualCompleted);
    EXPECT_TRUE(again->records().isEmpty());
    EXPECT_FALSE(again->seenMilestones().contains(QStringLiteral("manual_completed")));
    again->scheduleFlush();
    EXPECT_FALSE(again->isFlushScheduled());

    // Switching on again brings nothing back, and the switch is persisted.
    again->setEnabled(true);
    EXPECT_TRUE(again->records().isEmpty());
    EXPECT_TRUE(make()->isEnabled());
}

// Shanghai is eight hours ahead of UTC: 15:59 UTC is 23:59 on the same day, while 16:00 UTC is
// already midnight of the next. The chosen date makes that one minute cross a year as well.
TEST_F(UsageCounts, DayKeysFollowShanghaiMidnight)
{
    auto a = make();
    struct Case
    {
        QDateTime utc;
        const char *key;
    } cases[] = {
        {QDateTime(QDate(2024, 12, 31), QTime(15, 59), Qt::UTC), "2024-12-31"},
        {QDateTime(QDate(2024, 12, 31), QTime(16, 0), Qt::UTC), "2025-01-01"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(a->dayKey(c.utc), QString::fromLatin1(c.key));
}

// The repeat is ignored both within one instance and in the next one, because the list of seen
// names lives in the shared settings and not only in memory.
TEST_F(UsageCounts, MilestonesAreRecordedOncePerInstallation)
{
    auto a = make();
    a->recordMilestone(UsageAnalytics::Milestone::AppFirstOpen);
    a->recordMilestone(UsageAnalytics::Milestone::AppFirstOpen);
    auto b = make(); // next launch
    b->recordMilestone(UsageAnalytics::Milestone::AppFirstOpen);
    const auto day = b->records().value(QStringLiteral("2025-03-10"));
    ASSERT_EQ(day.milestones.size(), 1);
    EXPECT_EQ(day.milestones.first().name, QStringLiteral("app_first_open"));
    // 36 characters is a UUID in text form with hyphens and without braces; the next check
    // requires its letters to be upper case.
    EXPECT_EQ(day.milestones.first().eventID.size(), 36);
    EXPECT_EQ(day.milestones.first().eventID, day.milestones.first().eventID.toUpper());
    EXPECT_EQ(defaults->value(UsageAnalytics::SeenMilestonesKey).toStringList(),
              QStringList{QStringLiteral("app_first_open")});
}

TEST_F(UsageCounts, ReportsOldestFirstAndKeepsCountsButNotSentMilestones)
{
    kvtest::HttpTestServer server;
    base = reportBase(server);
    hasProfile = true;
    auto a = make();
    // Moving the clock files this count under 2025-03-08, and the two calls after the return to
    // 2025-03-10 share one record. Two days with records mean two requests.
    now = now.addDays(-2);
    a->incrementCount(QStringLiteral("text"));
    now = now.addDays(2);
    a->recordMilestone(UsageAnalytics::Milestone::AppFirstOpen);
    a->incrementCount(QStringLiteral("shortcut"));

    ASSERT_TRUE(flushAndWait(*a));
    ASSERT_EQ(server.requests.size(), 2);
    // The base address ends in /ignored/base, yet the request arrives at this path, so the
    // endpoint replaces the path of the base and is not appended to it.
    EXPECT_EQ(server.requests.at(0).path, QStringLiteral("/v1/analytics/app"));
    EXPECT_EQ(server.requests.at(0).contentType, QByteArray("application/json"));
    EXPECT_EQ(server.requests.at(0).json.value("day").toString(), QStringLiteral("2025-03-08"));
    const QJsonObject report = server.requests.at(1).json;
    EXPECT_EQ(report.value("day").toString(), QStringLiteral("2025-03-10"));
    // A SHA-256 digest has 32 bytes, written as 64 hex digits.
    EXPECT_EQ(report.value("daily_id").toString().size(), 64);
    EXPECT_EQ(report.value("app_version").toString(),
              QStringLiteral(KESTAVON_VERSION " (" KESTAVON_BUILD_NUMBER ")"));
    EXPECT_EQ(report.value("action_counts").toObject().value("shortcut").toInt(), 1);
    EXPECT_TRUE(report.value("has_app_profile").toBool());
    EXPECT_FALSE(report.value("has_imported_preset").toBool());
    const QJsonArray milestones = report.value("milestones").toArray();
    ASSERT_EQ(milestones.size(), 1);
    EXPECT_EQ(milestones.at(0).toObject().value("name").toString(), QStringLiteral("app_first_open"));
    // toString() gives an empty string for a missing or null value as well, so this accepts any of
    // these forms for a milestone without a dimension.
    EXPECT_EQ(milestones.at(0).toObject().value("dimension").toString(), QString());

    // Sent milestones are gone, counts stay and keep growing; the daily id is stable.
    EXPECT_TRUE(a->records().value(QStringLiteral("2025-03-10")).milestones.isEmpty());
    // The second upload sends both days again, with the running total of 2 rather than the one new
    // count. A receiver has to replace the earlier numbers for a daily id, not add to them.
    a->incrementCount(QStringLiteral("shortcut"));
    server.requests.clear();
    ASSERT_TRUE(flushAndWait(*a));
    ASSERT_EQ(server.requests.size(), 2);
    EXPECT_EQ(server.requests.at(1).json.value("action_counts").toObject().value("shortcut").toInt(), 2);
    EXPECT_EQ(server.requests.at(1).json.value("daily_id"), report.value("daily_id"));
    EXPECT_TRUE(server.requests.at(1).json.value("milestones").toArray().isEmpty());
}

// The older day is sent first and answered with 500, which ends the upload: one request arrives,
// the flush reports false, and the milestone stays in the record for a later try.
TEST_F(UsageCounts, FailureStopsTheUploadAndKeepsEverything)
{
    kvtest::HttpTestServer server;
    base = reportBase(server);
    auto a = make();
    now = now.addDays(-1);
    a->recordMilestone(UsageAnalytics::Milestone::AppFirstOpen);
    now = now.addDays(1);
    a->incrementCount(QStringLiteral("open_app"));
    server.statuses = {500};
    EXPECT_FALSE(flushAndWait(*a));
    ASSERT_EQ(server.requests.size(), 1);  // the younger day was not sent
    EXPECT_EQ(a->records().value(QStringLiteral("2025-03-09")).milestones.size(), 1);

    // No server at all (the loopback default without a service): quiet, counts kept.
    base = QUrl(QStringLiteral("http://127.0.0.1:1"));
    EXPECT_FALSE(flushAndWait(*a));
    EXPECT_EQ(a->records().value(QStringLiteral("2025-03-10")).actionCounts.value("open_app"), 1);
}

// The hook runs when the report has reached the server but has not been answered, so the new
// milestone cannot be part of it. Success may remove only the milestones that were sent; clearing
// the whole list of the day would lose this one.
TEST_F(UsageCounts, MilestoneRecordedDuringAReportStaysPending)
{
    kvtest::HttpTestServer server;
    base = reportBase(server);
    auto a = make();
    a->recordMilestone(UsageAnalytics::Milestone::AppFirstOpen);
    server.beforeAnswer = [&](const kvtest::HttpTestServer::Request &) { a->recordMilestone(UsageAnalytics::Milestone::ManualCompleted); };
    ASSERT_TRUE(flushAndWait(*a));
    const auto pending = a->records().value(QStringLiteral("2025-03-10")).milestones;
    ASSERT_EQ(pending.size(), 1);
    EXPECT_EQ(pending.first().name, QStringLiteral("manual_completed"));
}

// Two days are waiting, and the switch goes off while the first is being answered. The second is
// never sent, the flush reports false, and handling the late answer must not bring the cleared
// records back.
TEST_F(UsageCounts, SwitchingOffDuringAReportStopsIt)
{
    kvtest::HttpTestServer server;
    base = reportBase(server);
    auto a = make();
    now = now.addDays(-1);
    a->incrementCount(QStringLiteral("text"));
    now = now.addDays(1);
    a->incrementCount(QStringLiteral("text"));
    server.beforeAnswer = [&](const kvtest::HttpTestServer::Request &) { a->setEnabled(false); };
    EXPECT_FALSE(flushAndWait(*a));
    EXPECT_EQ(server.requests.size(), 1);
    EXPECT_TRUE(a->records().isEmpty());
}

// Counted from 2025-03-10, 36 days back is 2025-02-02 and 35 days back is 2025-02-03. The limit is
// inclusive: the day exactly 35 back is kept and the one before it is dropped.
TEST_F(UsageCounts, PruningKeepsThirtyFiveDaysBack)
{
    auto a = make();
    const QDateTime today = now;
    for (int back : {36, 35, 0}) {
        now = today.addDays(-back);
        a->incrementCount(QStringLiteral("text"));
    }
    now = today;
    auto b = make(); // creation prunes
    EXPECT_FALSE(b->records().contains(QStringLiteral("2025-02-02")));
    EXPECT_TRUE(b->records().contains(QStringLiteral("2025-02-03")));
    EXPECT_TRUE(b->records().contains(QStringLiteral("2025-03-10")));
}

// The milestone belongs to 2025-03-10 only, and the stored record of the next day keeps its own
// flag at false. Its report still says true, so the reported flag is not taken from that day's
// record alone.
TEST_F(UsageCounts, ImportedPresetMarksEveryLaterReport)
{
    kvtest::HttpTestServer server;
    base = reportBase(server);
    auto a = make();
    a->incrementCount(QStringLiteral("text"));
    a->recordMilestone(UsageAnalytics::Milestone::PresetImported);
    now = now.addDays(1);
    a->incrementCount(QStringLiteral("text"));
    ASSERT_TRUE(flushAndWait(*a));
    ASSERT_EQ(server.requests.size(), 2);
    EXPECT_TRUE(server.requests.at(0).json.value("has_imported_preset").toBool());
    EXPECT_TRUE(server.requests.at(1).json.value("has_imported_preset").toBool());
    EXPECT_FALSE(a->records().value(QStringLiteral("2025-03-11")).hasImportedPreset);
}

TEST_F(UsageCounts, DailyIDsHashTheInstallationAndTheDay)
{
    auto a = make();
    // The id is replaced after the instance was created, so makeDailyID() has to read the setting
    // at each call and must not keep an older copy.
    defaults->setValue(UsageAnalytics::InstallationIDKey, QStringLiteral("INSTALL"));
    EXPECT_EQ(a->makeDailyID(QStringLiteral("2025-03-10")),
              UsageAnalytics::sha256HexString("INSTALL|2025-03-10"));
    // With an empty id stored, makeDailyID() creates a new one, saves it and hashes with that, so
    // the result differs from the one for INSTALL.
    defaults->setValue(UsageAnalytics::InstallationIDKey, QString());
    const QString fresh = a->makeDailyID(QStringLiteral("2025-03-10"));
    EXPECT_EQ(defaults->value(UsageAnalytics::InstallationIDKey).toString().size(), 36);
    EXPECT_NE(fresh, UsageAnalytics::sha256HexString("INSTALL|2025-03-10"));
    EXPECT_EQ(UsageAnalytics::sha256HexString(""),
              QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
}

// The first day is complete, while the second lacks hasImportedPreset and milestones. Loading is
// all or nothing, so the good day goes too.
TEST_F(UsageCounts, OneBadStoredRecordDiscardsThemAll)
{
    defaults->setValue(UsageAnalytics::DailyRecordsKey,
                       QByteArray(R"({"2025-03-10":{"actionCounts":{},"hasImportedPreset":false,"milestones":[]},)"
                                  R"("2025-03-09":{"actionCounts":{}}})"));
    auto a = make();
    EXPECT_TRUE(a->records().isEmpty());
}

TEST_F(UsageCounts, UploadsNeverOverlapAndTheNextOneStartsAfter)
{
    // A slow service: while the first upload waits for its answer, a second becomes due.
    kvtest::HttpTestServer server;
    // The delay of 150 ms keeps the first upload open long enough for the two extra flush() calls
    // to fall into it.
    server.route(QStringLiteral("/v1/analytics/app"), [](const kvtest::HttpTestServer::Request &) {
        kvtest::HttpTestServer::Response r;
        r.delayMs = 150;
        return r;
    });
    base = reportBase(server);
    auto a = make();
    now = now.addDays(-1);
    a->recordMilestone(UsageAnalytics::Milestone::AppFirstOpen);
    now = now.addDays(1);
    a->incrementCount(QStringLiteral("text"));

    QSignalSpy done(a.get(), &UsageAnalytics::flushFinished);
    a->flush();
    // Without this wait the following flush() calls could come before the first request is under
    // way, and the overlap would not be tested.
    ASSERT_TRUE(server.waitForRequests(1));
    EXPECT_TRUE(a->isUploading());
    a->flush();   // due while the first one sends
    a->flush();   // and again: still one more upload, not two
    // Two finished signals are expected for three flush() calls, because requests made during an
    // upload merge into a single follow-up.
    ASSERT_TRUE(kvtest::waitUntil([&] { return done.size() >= 2 && !a->isUploading(); }));
    kvtest::waitUntil([&] { return server.pendingAnswers() == 0; }, 300);

    EXPECT_EQ(server.mostConcurrentRequests(), 1);
    EXPECT_EQ(done.size(), 2);
    // Two days per upload, two uploads; the milestone went out once only.
    ASSERT_EQ(server.requests.size(), 4);
    int milestonesSent = 0;
    for (const auto &r : server.requests)
        milestonesSent += int(r.json.value("milestones").toArray().size());
    EXPECT_EQ(milestonesSent, 1);
    EXPECT_EQ(server.requests.at(0).json.value("day").toString(), QStringLiteral("2025-03-09"));
    // Requests 0 and 1 belong to the first upload, 2 and 3 to the second. Each upload starts again
    // at the oldest day.
    EXPECT_EQ(server.requests.at(2).json.value("day").toString(), QStringLiteral("2025-03-09"));
}

// QUrl reads "localhost:8787" as scheme "localhost" with path "8787", not as host and port. The
// others are plain http to a named remote host and a scheme that is not HTTP. Each flush must
// still finish, with false, and leave the count alone.
TEST_F(UsageCounts, UnusableServiceAddressSendsNothing)
{
    auto a = make();
    a->incrementCount(QStringLiteral("text"));
    for (const char *address : {"localhost:8787", "http://reports.example.test", "ftp://127.0.0.1:21"}) {
        base = QUrl(QString::fromLatin1(address));
        EXPECT_FALSE(flushAndWait(*a)) << address;
    }
    EXPECT_EQ(a->records().value(QStringLiteral("2025-03-10")).actionCounts.value("text"), 1);
}
