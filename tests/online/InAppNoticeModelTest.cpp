/*
 * Checks how notices are read from JSON, first one by one through InAppNotice::fromJson, then
 * inside the latest and history envelopes, whose decode works on raw bytes. Results are optionals,
 * and an empty one means the input was refused. The valid input is mostly built by the noticefix
 * helpers, and the refusal cases alter one key of such a notice, so a refusal can be traced to
 * that key. No server or event loop is involved.
 */
#include <QJsonDocument>
#include <gtest/gtest.h>

#include "NoticeFixtures.h"
#include "online/InAppNotice.h"
#include "online/InAppNoticeHistoryResponse.h"
#include "online/InAppNoticeLatestResponse.h"

TEST(InAppNoticeModel, DecodesAFullNoticeAndRoundTrips)
{
    const QJsonObject json = noticefix::update("u1", "2.1", "305");
    const auto n = InAppNotice::fromJson(json);
    ASSERT_TRUE(n.has_value());
    EXPECT_EQ(n->id, QStringLiteral("u1"));
    EXPECT_EQ(n->noticeType, InAppNoticeType::Update);
    EXPECT_EQ(n->updateKey(), QStringLiteral("2.1#305"));
    EXPECT_EQ(n->downloadUrl, QUrl("https://downloads.example.test/kestavon-2.1"));
    // The two times differ, so reading one key into the other field would fail here.
    EXPECT_EQ(n->publishedAt, 1700000000);
    EXPECT_EQ(n->updatedAt, 1695000000);
    EXPECT_EQ(InAppNotice::fromJson(n->toJson()), n);
    EXPECT_FALSE(n->toJson().contains("appcastUrl"));   // none is left out
}

// A null summary counts as a missing one. Without updatedAt the creation time, 42, is taken, and
// an empty version and build still give the key "#".
TEST(InAppNoticeModel, OptionalKeysTakeTheirDefaults)
{
    const QJsonObject minimal{{"id", "n1"}, {"noticeType", "notice"}, {"title", "T"}, {"body", "B"},
                              {"createdAt", 42}, {"summary", QJsonValue::Null}};
    const auto n = InAppNotice::fromJson(minimal);
    ASSERT_TRUE(n.has_value());
    EXPECT_EQ(n->summary, QString());
    EXPECT_EQ(n->targetVersion, QString());
    EXPECT_EQ(n->targetBuild, QString());
    EXPECT_FALSE(n->shouldPopup);
    EXPECT_FALSE(n->isPublished);
    EXPECT_FALSE(n->publishedAt.has_value());
    EXPECT_EQ(n->updatedAt, 42);
    EXPECT_EQ(n->updateKey(), QStringLiteral("#"));
}

// A bad address costs only that address, while a wrong type in another listed key refuses the
// whole notice.
TEST(InAppNoticeModel, WrongTypesFailExceptForTheAddresses)
{
    struct Case
    {
        const char *key;
        QJsonValue value;
        bool decodes;
    } cases[] = {
        {"downloadUrl", 7, true},
        {"downloadUrl", "", true},
        {"downloadUrl", "   ", true},
        {"appcastUrl", QJsonObject{}, true},
        {"releaseNotesUrl", "http://[::1", true},   // does not parse: none
        {"summary", 7, false},
        {"shouldPopup", "yes", false},
        {"createdAt", 1.5, false},
        {"createdAt", QJsonValue::Null, false},
        {"publishedAt", "today", false},
        {"id", QJsonValue::Null, false},
        {"title", QJsonValue::Undefined, false},
        {"noticeType", "Notice", false},   // other capitalisation
        {"noticeType", "alert", false},
    };
    for (const Case &c : cases) {
        QJsonObject o = noticefix::update("u", "2.0", "1");
        // Undefined stands for a missing key here, unlike null, which stays in the object as a
        // value.
        if (c.value.isUndefined())
            o.remove(QLatin1String(c.key));
        else
            o.insert(QLatin1String(c.key), c.value);
        const auto n = InAppNotice::fromJson(o);
        EXPECT_EQ(n.has_value(), c.decodes) << c.key;
        // Decoding is not enough for an address key: its field must also end up empty.
        if (n && QLatin1String(c.key).endsWith(QLatin1String("Url"))) {
            const std::optional<QUrl> url = QLatin1String(c.key) == QLatin1String("downloadUrl") ? n->downloadUrl
                                            : QLatin1String(c.key) == QLatin1String("appcastUrl") ? n->appcastUrl
                                                                                                 : n->releaseNotesUrl;
            EXPECT_FALSE(url.has_value()) << c.key;
        }
    }
}

TEST(InAppNoticeModel, Envelopes)
{
    // The arrow reads through the decode result, so these lines need the envelope itself to be
    // accepted. A null or missing notice is a valid "none", whereas an incomplete one refuses the
    // envelope.
    EXPECT_FALSE(InAppNoticeLatestResponse::decode(R"({"notice": null})")->notice.has_value());
    EXPECT_FALSE(InAppNoticeLatestResponse::decode("{}")->notice.has_value());
    EXPECT_TRUE(InAppNoticeLatestResponse::decode(noticefix::latest(noticefix::notice("a")))->notice.has_value());
    EXPECT_FALSE(InAppNoticeLatestResponse::decode("[]").has_value());
    EXPECT_FALSE(InAppNoticeLatestResponse::decode("<html>").has_value());
    EXPECT_FALSE(InAppNoticeLatestResponse::decode(R"({"notice": {"id": "x"}})").has_value());

    EXPECT_TRUE(InAppNoticeHistoryResponse::decode(R"({"notices": []})")->notices.isEmpty());
    // Unlike the latest envelope, the history has no default for its key: an empty list must be
    // written out.
    EXPECT_FALSE(InAppNoticeHistoryResponse::decode("{}").has_value());
    const auto two = InAppNoticeHistoryResponse::decode(
        noticefix::history({noticefix::notice("b"), noticefix::notice("a")}));
    ASSERT_TRUE(two.has_value());
    EXPECT_EQ(two->notices.at(0).id, QStringLiteral("b"));   // the service's order
    // One unreadable notice refuses the whole list, even beside a good one.
    QJsonObject bad = noticefix::notice("c");
    bad.insert("noticeType", "promo");
    EXPECT_FALSE(InAppNoticeHistoryResponse::decode(noticefix::history({noticefix::notice("a"), bad})).has_value());
}
