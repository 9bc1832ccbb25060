/*
 * Pins the text forms of a drag payload and the rules for taking one from the data of a drag.
 * Texts are written by the factory methods and read back by parse(), which gives an empty optional
 * for a text it refuses. The last test goes through QMimeData, where toMimeData() puts a private
 * mark beside the text and fromMimeData() weighs the two together. The tables spell out exact
 * strings, so a change to a prefix, the letter case or the base64 form shows up here.
 */
#include "settings/DragPayload.h"

#include <QMimeData>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Upper case and without braces on purpose: the writers must give exactly this text, while
// QUuid::toString() by default gives lower case in braces.
const QString kFolder = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");

TEST(DragPayload, WritersGiveTheStoredTexts)
{
    const QUuid id = QUuid::fromString(kFolder);
    EXPECT_EQ(DragPayload::action(id).text(), kFolder);
    EXPECT_EQ(DragPayload::monitor(MonitorMetric::cpuTemperature).text(), "monitor:cpuTemperature");
    // The name travels as base64 of its UTF-8 bytes: "Hi" is 0x48 0x69, two bytes, which become
    // three symbols and one "=" of padding.
    EXPECT_EQ(DragPayload::macShortcut(QStringLiteral("Hi")).text(), "macshortcut:SGk=");
    EXPECT_EQ(DragPayload::slot(-2).text(), "slot:-2");
    EXPECT_EQ(DragPayload::folderSlot(id, 3).text(), "folderslot:" + kFolder + ":3");
}

TEST(DragPayload, EveryFormRoundTrips)
{
    const QUuid id = QUuid::fromString(kFolder);
    // The edge values matter here: a name with spaces, an emoji and the base64 symbols "+" and
    // "/", an empty name, which must come back as a payload and not as a refusal, and the smallest
    // qint64, whose digits without the sign would not fit the type.
    const DragPayload payloads[] = {
        DragPayload::action(id),
        DragPayload::monitor(MonitorMetric::systemPower),
        DragPayload::macShortcut(QStringLiteral("翻译 🌍 + /")),
        DragPayload::macShortcut(QString()),
        DragPayload::slot(7),
        DragPayload::slot(std::numeric_limits<qint64>::min()),
        DragPayload::folderSlot(id, 0),
        DragPayload::libraryPosition(4),
    };
    for (const DragPayload &p : payloads) {
        SCOPED_TRACE(p.text().toStdString());
        const auto back = DragPayload::parse(p.text());
        // Stops the test before the next line dereferences an empty optional.
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, p);
    }
    EXPECT_EQ(DragPayload::parse(DragPayload::macShortcut(QStringLiteral("翻译 🌍")).text())->shortcutName(),
              QStringLiteral("翻译 🌍"));
    // The raw name must not show in the text, which holds its encoded form.
    EXPECT_FALSE(DragPayload::macShortcut(QStringLiteral("翻译")).text().contains(QStringLiteral("翻译")));
}

TEST(DragPayload, ReadingTable)
{
    // An empty kind means that parse() must refuse the text. The index stays 0 for kinds that have
    // none and is not compared for them.
    struct Row {
        const char *text;
        std::optional<DragPayload::Kind> kind;
        qint64 index = 0;
    };
    using K = DragPayload::Kind;
    // Numbers must use the whole rest of the text and fit a qint64: 9223372036854775807 is the
    // largest, and one more is refused, not wrapped or clamped. A UUID may be in either letter
    // case but not in braces, which QUuid by itself would accept. Base64 must be strict: "SGk"
    // without its padding is refused, and so is a stray space or newline.
    const Row rows[] = {
        {"slot:3", K::slot, 3},
        {"slot:+3", K::slot, 3},
        {"slot:-2", K::slot, -2},
        {"slot:9223372036854775807", K::slot, std::numeric_limits<qint64>::max()},
        {"slot:9223372036854775808", std::nullopt},
        {"slot:-9223372036854775809", std::nullopt},
        {"slot:", std::nullopt},
        {"slot:3a", std::nullopt},
        {"slot: 3", std::nullopt},
        {"slot:+", std::nullopt},
        {"folderslot:6f9619ff-8b86-d011-b42d-00c04fc964ff:2", K::folderSlot, 2},
        {"folderslot:6F9619FF-8B86-D011-B42D-00C04FC964FF:", std::nullopt},
        {"folderslot:6F9619FF-8B86-D011-B42D-00C04FC964FF:2:5", std::nullopt},
        {"folderslot:{6F9619FF-8B86-D011-B42D-00C04FC964FF}:2", std::nullopt},
        {"6F9619FF-8B86-D011-B42D-00C04FC964FF", K::action},
        {"6f9619ff-8b86-d011-b42d-00c04fc964ff", K::action},
        {"{6F9619FF-8B86-D011-B42D-00C04FC964FF}", std::nullopt},
        {" 6F9619FF-8B86-D011-B42D-00C04FC964FF", std::nullopt},
        {"monitor:diskIO", K::monitor},
        {"monitor:networkUpload", std::nullopt},
        {"monitor:", std::nullopt},
        {"macshortcut:SGk=", K::macShortcut},
        {"macshortcut:SGk", std::nullopt},
        {"macshortcut:SG k=", std::nullopt},
        {"macshortcut:SGk=\n", std::nullopt},
        {"macshortcut:/w==", std::nullopt}, // the byte 0xFF is not UTF-8
        {"macshortcut:_w==", std::nullopt}, // URL-safe alphabet
        {"library:7", K::libraryPosition, 7},
        {"library:x", std::nullopt},
        {"hello", std::nullopt},
        {"", std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text);
        const auto p = DragPayload::parse(QString::fromUtf8(row.text));
        ASSERT_EQ(p.has_value(), row.kind.has_value());
        // A refusal that was expected: there is no payload to look into.
        if (!p)
            continue;
        EXPECT_EQ(p->kind(), *row.kind);
        if (*row.kind == K::slot || *row.kind == K::folderSlot || *row.kind == K::libraryPosition) {
            EXPECT_EQ(p->index(), row.index);
        }
    }
    EXPECT_EQ(DragPayload::parse("monitor:diskIO")->metric(), MonitorMetric::diskIO);
    EXPECT_EQ(DragPayload::parse("macshortcut:SGk=")->shortcutName(), "Hi");
}

// What a drop target reads from the data of a drag: our own drags carry the private mark,
// another application's drag carries only its text.
TEST(DragPayload, FolderSlotReadingTable)
{
    const QString id = QStringLiteral("5D7C1E52-8C1A-4B4E-9F1C-2D3E4F5A6B7C");
    // Used for the row with a lower-case UUID; the id read from it is compared as a QUuid, so
    // letter case plays no part.
    const QString lower = id.toLower();
    // Here an empty index means "not a folder slot", which is wider than "refused": "slot:3"
    // parses well, as another kind, and still belongs to these rows.
    const struct
    {
        QString text;
        std::optional<qint64> index;
    } rows[] = {
        {QStringLiteral("folderslot:") + id + QStringLiteral(":3"), 3},
        {QStringLiteral("folderslot:") + id + QStringLiteral(":-1"), -1},
        {QStringLiteral("folderslot:") + id + QStringLiteral(":+7"), 7},
        {QStringLiteral("folderslot:") + lower + QStringLiteral(":0"), 0},
        {QStringLiteral("folderslot:::") + id + QStringLiteral(":2"), 2}, // leading colons skipped
        {QStringLiteral("folderslot:") + id + QStringLiteral(":9223372036854775807"),
         std::numeric_limits<qint64>::max()},
        {QStringLiteral("folderslot:") + id + QStringLiteral(":-9223372036854775808"),
         std::numeric_limits<qint64>::min()},
        {QStringLiteral("folderslot:") + id + QStringLiteral(":9223372036854775808"), std::nullopt},
        {QStringLiteral("folderslot:") + id + QStringLiteral(":1:2"), std::nullopt},
        {QStringLiteral("folderslot:") + id + QStringLiteral("::2"), std::nullopt},
        {QStringLiteral("folderslot:") + id + QStringLiteral(":"), std::nullopt},
        {QStringLiteral("folderslot:") + id, std::nullopt},
        {QStringLiteral("folderslot:") + id + QStringLiteral(": 3"), std::nullopt},
        {QStringLiteral("folderslot:") + id + QStringLiteral(":3 "), std::nullopt},
        {QStringLiteral("folderslot:") + id + QStringLiteral(":-"), std::nullopt},
        {QStringLiteral("folderslot:{") + id + QStringLiteral("}:3"), std::nullopt},
        {QStringLiteral("folderslot:not-a-uuid:3"), std::nullopt},
        {QStringLiteral("slot:3"), std::nullopt},
        {QStringLiteral("FolderSlot:") + id + QStringLiteral(":3"), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const auto &row : rows) {
        const auto parsed = DragPayload::parse(row.text);
        // Both sides are reduced to a yes or no, so a failed parse and a payload of another kind
        // count alike. When the row has an index, passing this line also proves that parsed holds
        // a value for the checks below.
        ASSERT_EQ(parsed && parsed->kind() == DragPayload::Kind::folderSlot, row.index.has_value())
            << row.text.toStdString();
        if (row.index) {
            EXPECT_EQ(parsed->folderID(), QUuid(id)) << row.text.toStdString();
            EXPECT_EQ(parsed->index(), *row.index) << row.text.toStdString();
        }
    }
}

TEST(DragPayload, DropsOfWheelSlotsAreTakenOnlyFromOurOwnDrags)
{
    const QUuid id = QUuid::fromString(kFolder);
    // Two wheel slots and three payloads of other kinds, so that the foreign drag below meets both
    // outcomes.
    const DragPayload own[] = {DragPayload::slot(2), DragPayload::folderSlot(id, 1),
                               DragPayload::action(id), DragPayload::monitor(MonitorMetric::cpuUsage),
                               DragPayload::macShortcut("x")};
    for (const DragPayload &p : own) {
        SCOPED_TRACE(p.text().toStdString());
        // The caller owns the returned data; no QDrag takes it over here, so the unique_ptr frees
        // it.
        std::unique_ptr<QMimeData> data(DragPayload::toMimeData(p));
        EXPECT_EQ(data->text(), p.text());
        EXPECT_TRUE(DragPayload::isFromThisProcess(data.get()));
        ASSERT_TRUE(DragPayload::fromMimeData(data.get()));
        EXPECT_EQ(*DragPayload::fromMimeData(data.get()), p);

        // The same text from another application.
        QMimeData foreign;
        foreign.setText(p.text());
        // Plain text alone is enough for an action, a monitor or a shortcut, but not for a wheel
        // slot, which needs the mark of our own process.
        EXPECT_EQ(DragPayload::fromMimeData(&foreign).has_value(), !p.isWheelSlot());
    }

    // A foreign drag that copies our MIME type without our mark.
    QMimeData forged;
    forged.setText("slot:1");
    // The private type is present, but the line before the payload is not our mark, so its
    // presence alone must not count.
    forged.setData(DragPayload::privateMimeType(), "not-our-mark\nslot:1");
    EXPECT_FALSE(DragPayload::fromMimeData(&forged));

    // Our mark with a different text put next to it.
    std::unique_ptr<QMimeData> swapped(DragPayload::toMimeData(DragPayload::slot(1)));
    // setText() replaces the plain text and leaves the private data as toMimeData() wrote it for
    // slot 1. The two now disagree, and the whole drag is refused instead of one of them being
    // preferred.
    swapped->setText("slot:5");
    EXPECT_FALSE(DragPayload::fromMimeData(swapped.get()));

    // No text, or a text that is no form: nothing to take.
    QMimeData empty;
    EXPECT_FALSE(DragPayload::fromMimeData(&empty));
    EXPECT_FALSE(DragPayload::fromMimeData(nullptr));
    QMimeData junk;
    junk.setText("hello");
    EXPECT_FALSE(DragPayload::fromMimeData(&junk));
}

} // namespace
