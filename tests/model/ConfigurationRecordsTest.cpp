/*
 * Pins how configuration records are read from JSON, repaired, queried and written back. Small
 * builders turn a number into a fixed id and into actions, folders and presets carrying that id,
 * so a test can refer to the same record from a slot list, a JSON text and an expectation. Most
 * cases feed a built record or a JSON fixture through decoding or a mutating call and compare the
 * result field by field. Decoding and normalizing are separate steps here: decoding keeps short or
 * odd slot lists as they stand, and normalizePresets() then brings them to eight slots. The tests
 * share no mutable state and can run in any order.
 */
#include "model/AppConfiguration.h"
#include "model/AppProfileBinding.h"
#include "model/JsonFields.h"
#include "model/LegacyKestavonDocument.h"
#include "model/MonitorMetric.h"
#include "model/ProfileMoveTarget.h"

#include <QJsonDocument>

#include <iterator>
#include <random>
#include <gtest/gtest.h>

namespace {

// Pads n with zeros to the twelve digits of the last group, so uuid(20) ends in 000000000020.
// Equal numbers give equal ids; n must not be negative, since a minus sign would make the text
// unparsable and yield a null id.
QUuid uuid(int n)
{
    return QUuid::fromString(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

QString text(int n)
{
    return JsonFields::uuidText(uuid(n));
}

// Text that does not parse gives an empty object rather than a failure, so a typo in a fixture
// shows up only as a missing key in the reader under test.
QJsonObject obj(const QString &json)
{
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

// "{actions}" with one text action of id 1.
QString withAction(const QString &rest)
{
    // Both values go into one arg() call, so percent markers inside rest are not expanded a second
    // time. A non-empty rest has to begin with a comma because it follows the actions array
    // directly.
    return QStringLiteral(R"({"actions":[{"id":"%1","type":"text","label":"a"}]%2})")
        .arg(text(1), rest);
}

ActionItem action(int n, ActionType type = ActionType::text)
{
    ActionItem a;
    a.id = uuid(n);
    a.type = type;
    a.label = QStringLiteral("a%1").arg(n);
    return a;
}

// The slots are stored as given, without padding to eight; tests rely on this to hand in short
// lists.
WheelFolder folder(int n, SlotList slotIDs = {})
{
    WheelFolder f;
    f.id = uuid(n);
    f.label = QStringLiteral("f%1").arg(n);
    f.icon = QStringLiteral("folder.fill");
    f.slotIDs = slotIDs;
    return f;
}

// The sector count is 8 whatever the length of ring, so a preset built from three ids is
// deliberately uneven until normalizePresets() pads it.
WheelPreset preset(int n, SlotList ring, QList<WheelFolder> folders = {})
{
    WheelPreset p;
    p.id = uuid(n);
    p.name = QStringLiteral("p%1").arg(n);
    p.layout.sectorCount = 8;
    p.layout.slotIDs = ring;
    p.folders = folders;
    return p;
}

} // namespace

TEST(AppConfiguration, OlderSingleWheelFormIsReadAsOnePreset)
{
    // The fixture has a top-level layout of six slots and no wheelPresets key. Its active id 99
    // can't match anything, because the single preset gets its own id while being read.
    const QString json = withAction(QStringLiteral(
        R"(,"layout":{"sectorCount":6,"slots":["%1",null,null,null,null,null]},"activeWheelPresetID":"%2")")
                                        .arg(text(1), text(99)));
    const auto r = AppConfiguration::fromJson(obj(json));
    ASSERT_TRUE(r.ok()) << r.error().description().toStdString();
    AppConfiguration c = r.value();
    ASSERT_EQ(c.wheelPresets.size(), 1);
    EXPECT_EQ(c.wheelPresets[0].name, QStringLiteral("默认"));
    EXPECT_EQ(c.activeWheelPresetID, c.wheelPresets[0].id);
    EXPECT_NE(c.activeWheelPresetID, uuid(99));
    // Reading keeps the six sectors of the source; only the normalizePresets() call below widens
    // the wheel to eight, leaving slot 0 in place and adding empty slots at the end.
    EXPECT_EQ(c.wheelPresets[0].layout.sectorCount, 6);
    EXPECT_EQ(c.wheelPresets[0].layout.slotIDs.size(), 6);
    EXPECT_TRUE(c.wheelEnabled);
    c.normalizePresets();
    EXPECT_EQ(c.wheelPresets[0].layout.sectorCount, 8);
    ASSERT_EQ(c.wheelPresets[0].layout.slotIDs.size(), 8);
    EXPECT_EQ(c.wheelPresets[0].layout.slotIDs[0], uuid(1));
    EXPECT_FALSE(c.wheelPresets[0].layout.slotIDs[7]);

    const QJsonObject out = c.toJson();
    // QJsonObject::keys() returns sorted keys, so the list is alphabetical. The old top-level
    // layout key is not written back, which makes the conversion one-way.
    EXPECT_EQ(out.keys(), (QStringList{"actions", "activeWheelPresetID", "wheelEnabled", "wheelPresets"}));
}

TEST(AppConfiguration, DecodingFailuresAndFallbacks)
{
    // The %1 is left open here and filled with an id where a case needs a preset.
    const QString presetJson = QStringLiteral(
        R"({"id":"%1","name":"P","layout":{"sectorCount":8,"slots":[]},"folders":[]})");
    // An empty wheelPresets array, like a null or absent one, makes the reader turn to the
    // top-level layout, hence the path "layout" when that is absent too. A value of the wrong type
    // is an error even beside a usable layout. Null counts as absent for wheelPresets,
    // wheelEnabled and folders, and an unknown key is ignored.
    const struct {
        QString json;
        bool ok;
        // Dotted path of the offending field, with an index for array elements, as in
        // layout.slots[0]. It is compared for failing cases only.
        const char *path;
    } cases[] = {
        {withAction(QStringLiteral(R"(,"wheelPresets":[])")), false, "layout"},
        {withAction(QStringLiteral(R"(,"wheelPresets":[%1])").arg(presetJson.arg(text(5)))), false,
         "activeWheelPresetID"},
        {withAction(QStringLiteral(R"(,"wheelPresets":[%1],"activeWheelPresetID":"x")")
                        .arg(presetJson.arg(text(5)))),
         false, "activeWheelPresetID"},
        {withAction(QStringLiteral(R"(,"wheelPresets":{},"layout":{"sectorCount":8,"slots":[]})")),
         false, "wheelPresets"},
        {withAction(QStringLiteral(R"(,"wheelEnabled":"no","layout":{"sectorCount":8,"slots":[]})")),
         false, "wheelEnabled"},
        {withAction(QStringLiteral(R"(,"folders":3,"layout":{"sectorCount":8,"slots":[]})")), false,
         "folders"},
        {withAction(QStringLiteral(R"(,"layout":{"slots":[]})")), false, "layout.sectorCount"},
        {withAction(QStringLiteral(R"(,"layout":{"sectorCount":8,"slots":[1]})")), false,
         "layout.slots[0]"},
        {withAction(QStringLiteral(R"(,"layout":{"sectorCount":8.5,"slots":[]})")), false,
         "layout.sectorCount"},
        {QStringLiteral(R"({"layout":{"sectorCount":8,"slots":[]}})"), false, "actions"},
        {withAction(QStringLiteral(R"(,"wheelPresets":null,"layout":{"sectorCount":8,"slots":[]})")),
         true, ""},
        {withAction(QStringLiteral(R"(,"wheelEnabled":null,"folders":null,"layout":{"sectorCount":8,"slots":[]},"extra":[1,2])")),
         true, ""},
    };
    for (const auto &c : cases) {
        const auto r = AppConfiguration::fromJson(obj(c.json));
        EXPECT_EQ(r.ok(), c.ok) << c.json.toStdString();
        // The error is read only when a failure was both expected and returned; a mismatch has
        // already been reported by the check above.
        if (!r.ok() && !c.ok) {
            EXPECT_EQ(r.error().path(), QString::fromLatin1(c.path)) << c.json.toStdString();
        }
    }
    // Broken syntax and a well-formed root that isn't an object are told apart by their error
    // kind.
    EXPECT_EQ(AppConfiguration::decode("{not json").error().kind(), JsonDecodeError::Kind::invalidJSON);
    EXPECT_EQ(AppConfiguration::decode("[]").error().kind(), JsonDecodeError::Kind::wrongType);
    EXPECT_FALSE(AppConfiguration::decode("").ok());
}

TEST(AppConfiguration, UnknownActivePresetFallsBackToTheFirst)
{
    AppConfiguration c;
    c.actions = {action(1)};
    c.wheelPresets = {preset(10, {}), preset(11, {})};
    // A well-formed id that names no preset is tolerated and replaced by the first preset's id,
    // unlike the malformed "x" in the failure cases, which is an error.
    c.activeWheelPresetID = uuid(99);
    // Set to false because true is what an absent key decodes to; a lost value would otherwise go
    // unnoticed.
    c.wheelEnabled = false;
    const auto r = AppConfiguration::decode(c.encoded());
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value().activeWheelPresetID, uuid(10));
    EXPECT_FALSE(r.value().wheelEnabled);
}

TEST(AppConfiguration, EncodeDecodeRoundTripIsExact)
{
    AppConfiguration c;
    c.actions = {action(1), action(2, ActionType::monitor)};
    // The ring holds three slots, one of them empty, under a sector count of 8. The exact
    // comparison below therefore also proves that decoding neither pads nor drops slots.
    c.wheelPresets = {preset(10, {uuid(1), std::nullopt, uuid(20)}, {folder(20, {uuid(2)})}),
                      preset(11, {})};
    c.activeWheelPresetID = uuid(11);
    const QByteArray bytes = c.encoded();
    const auto r = AppConfiguration::decode(bytes);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value(), c);
    // Encoding the decoded value again must give the same bytes, so loading and saving without a
    // change leaves the content identical.
    EXPECT_EQ(r.value().encoded(), bytes);
    EXPECT_TRUE(bytes.contains(JsonFields::uuidText(uuid(20)).toLatin1()));
}

TEST(AppConfiguration, NormalizePresetsRepairsSlotsAndKeepsEverythingElse)
{
    // With no presets at all, normalizing creates one and makes it active, so later code can count
    // on at least one preset.
    AppConfiguration empty;
    empty.normalizePresets();
    ASSERT_EQ(empty.wheelPresets.size(), 1);
    EXPECT_EQ(empty.wheelPresets[0].name, QStringLiteral("默认"));
    EXPECT_EQ(empty.activeWheelPresetID, empty.wheelPresets[0].id);
    // SlotList(8) is eight empty slots, not a list holding the number 8.
    EXPECT_EQ(empty.wheelPresets[0].layout.slotIDs, SlotList(8));

    // Ids 100 to 109 fill ten slots. Cutting to eight keeps 100 to 107, so folder 108, which sat
    // at index 8, loses its place in the ring.
    SlotList ten;
    for (int i = 0; i < 10; ++i)
        ten.append(uuid(100 + i));
    AppConfiguration c;
    c.wheelPresets = {preset(10, ten, {folder(108, {uuid(1), uuid(2), uuid(3)})}),
                      preset(11, {}, {folder(30, {})})};
    // A sector count that is too small is raised to 8, just as an overlong ring is cut; the
    // unknown active id 50 moves to the first preset, 10.
    c.wheelPresets[1].layout.sectorCount = 3;
    c.activeWheelPresetID = uuid(50);
    c.normalizePresets();
    EXPECT_EQ(c.activeWheelPresetID, uuid(10));
    EXPECT_EQ(c.wheelPresets[0].layout.slotIDs, ten.mid(0, 8));
    ASSERT_EQ(c.wheelPresets[0].folders.size(), 1); // the folder in the cut slot stays
    EXPECT_EQ(c.wheelPresets[0].folders[0].slotIDs,
              (SlotList{uuid(1), uuid(2), uuid(3), {}, {}, {}, {}, {}}));
    EXPECT_EQ(c.wheelPresets[1].layout.sectorCount, 8);
    EXPECT_EQ(c.wheelPresets[1].folders[0].slotIDs, SlotList(8));
}

TEST(WheelLayout, DefaultAndFromSlots)
{
    const QList<ActionItem> three = {action(1), action(2), action(3)};
    // Actions take the slots in list order and the remaining five stay empty.
    const WheelLayout l = WheelLayout::defaultLayout(three);
    EXPECT_EQ(l.sectorCount, 8);
    EXPECT_EQ(l.slotIDs, (SlotList{uuid(1), uuid(2), uuid(3), {}, {}, {}, {}, {}}));
    const WheelLayout d = WheelLayout::defaultLayout(ActionItem::defaultActions());
    // No empty slot means that the built-in actions are enough to fill all eight places.
    EXPECT_FALSE(d.slotIDs.contains(std::nullopt));
    // An absent slot list and a short one both end up with eight slots.
    EXPECT_EQ(WheelLayout::fromSlots(std::nullopt).slotIDs, SlotList(8));
    EXPECT_EQ(WheelLayout::fromSlots(SlotList{uuid(1)}).slotIDs.size(), 8);
}

TEST(AppConfiguration, SlotResolution)
{
    AppConfiguration c;
    // Id 20 is given to an action and to a folder of preset 10, so the lookups below show which of
    // the two wins. Id 99 belongs to nothing, and monitor action 3 is reachable only through
    // folder 30 of preset 11.
    ActionItem shared = action(20);
    c.actions = {action(1), shared, action(3, ActionType::monitor)};
    c.wheelPresets = {preset(10, {uuid(1), uuid(20), uuid(99)}, {folder(20, {uuid(1)})}),
                      preset(11, {uuid(30)}, {folder(30, {uuid(3)})})};
    c.activeWheelPresetID = uuid(10);
    c.normalizePresets();

    EXPECT_TRUE(c.slotContent(std::nullopt).isEmpty());
    EXPECT_TRUE(c.slotContent(uuid(20)).isFolder()); // folder wins over an action
    EXPECT_EQ(c.slotContent(uuid(20)).displayLabel(), QStringLiteral("f20"));
    EXPECT_TRUE(c.slotContent(uuid(1)).isAction());
    EXPECT_TRUE(c.slotContent(uuid(30)).isEmpty()); // folder of another preset
    EXPECT_TRUE(c.slotContent(uuid(99)).isEmpty());
    EXPECT_FALSE(c.slotContent(uuid(99)).displayLabel());
    // actionForSlot() looks at actions only, so it finds action 20 even though slotContent() shows
    // the folder for the same id; an id known only as a folder gives nothing.
    EXPECT_EQ(c.actionForSlot(uuid(20))->id, uuid(20));
    EXPECT_FALSE(c.actionForSlot(uuid(30)));
    // The monitor action is in the action list, but being listed is not enough: a slot of the
    // active preset has to lead to it.
    EXPECT_FALSE(c.activePresetContainsMonitor());

    c.activeWheelPresetID = uuid(11); // monitor only in a folder slot
    EXPECT_TRUE(c.activePresetContainsMonitor());
    EXPECT_EQ(c.activeWheelPreset().id, uuid(11));
    // Reading the active preset with an unknown id falls back to the first one, without
    // normalizePresets() having to run again.
    c.activeWheelPresetID = uuid(77);
    EXPECT_EQ(c.activeWheelPreset().id, uuid(10));

    const QList<WheelSlotContent> contents = {WheelSlotContent::empty(),
                                              WheelSlotContent::action(action(1)),
                                              WheelSlotContent::empty(),
                                              WheelSlotContent::folder(folder(20))};
    // Only the empty entries are dropped; the others keep their relative order.
    const auto kept = WheelSlotContent::removingEmpty(contents);
    ASSERT_EQ(kept.size(), 2);
    EXPECT_TRUE(kept[0].isAction());
    EXPECT_TRUE(kept[1].isFolder());
    EXPECT_EQ(WheelSlotContent::empty(), WheelSlotContent());
    EXPECT_NE(WheelSlotContent::action(action(1)), WheelSlotContent::action(action(2)));
}

TEST(AppConfiguration, StickyNoteMergeRemapAndClear)
{
    AppConfiguration c;
    c.actions = {action(1, ActionType::macShortcut), action(2, ActionType::stickyNote),
                 action(3)};
    c.wheelPresets = {preset(10, {uuid(2), uuid(3)}, {folder(20, {uuid(2)})}),
                      preset(11, {uuid(2)})};
    c.activeWheelPresetID = uuid(10);
    // The configuration's own note 2 gives way to the global note 4. The merged order is 3, 4, 1,
    // so the notes come after the text action and before the Mac shortcut.
    const AppConfiguration merged =
        AppConfiguration::withGlobalStickyNotes({action(4, ActionType::stickyNote)}, c);
    QList<QUuid> ids;
    for (const auto &a : merged.actions)
        ids << a.id;
    EXPECT_EQ(ids, (QList<QUuid>{uuid(3), uuid(4), uuid(1)}));
    AppConfiguration stripped = merged;
    stripped.removeStickyNoteActions();
    EXPECT_EQ(stripped.actions.size(), 2);

    AppConfiguration remapped = c;
    remapped.remapSlotIDs({});
    // An empty map must change nothing at all, which the whole-record comparison checks.
    EXPECT_EQ(remapped, c);
    // Replacing 2 by 9 reaches the ring, the folder slots and the inactive preset, while slots
    // holding an id outside the map, such as 3, are kept.
    remapped.remapSlotIDs({{uuid(2), uuid(9)}});
    EXPECT_EQ(remapped.wheelPresets[0].layout.slotIDs[0], uuid(9));
    EXPECT_EQ(remapped.wheelPresets[0].folders[0].slotIDs[0], uuid(9));
    EXPECT_EQ(remapped.wheelPresets[1].layout.slotIDs[0], uuid(9));
    EXPECT_EQ(remapped.wheelPresets[0].layout.slotIDs[1], uuid(3));

    c.clearSlotReferences(uuid(2));
    // The slot is emptied in place. Were it removed, id 3 would move up to index 0 and this check
    // would fail.
    EXPECT_FALSE(c.wheelPresets[0].layout.slotIDs[0]);
    EXPECT_FALSE(c.wheelPresets[0].folders[0].slotIDs[0]);
    EXPECT_FALSE(c.wheelPresets[1].layout.slotIDs[0]); // inactive preset too

    AppConfiguration noActive = c;
    noActive.activeWheelPresetID = uuid(77);
    const AppConfiguration before = noActive;
    // The setters do not share the fallback of activeWheelPreset(): with an unknown active id they
    // leave the record untouched instead of overwriting the first preset.
    noActive.setActiveLayout(8, SlotList(8));
    noActive.setActiveFolders({});
    EXPECT_EQ(noActive, before);
}

TEST(AppProfileBinding, DecodingAndEncoding)
{
    // An absent or null configEnabled decodes as true, but the number 1 is not accepted as a
    // boolean. The enabled column has no meaning where ok is false.
    const struct {
        QString json;
        bool ok;
        bool enabled;
    } cases[] = {
        {QStringLiteral(R"({"id":"%1","bundleIdentifier":"a","displayName":"A"})").arg(text(1)), true, true},
        {QStringLiteral(R"({"id":"%1","bundleIdentifier":"a","displayName":"A","configEnabled":null})").arg(text(1)), true, true},
        {QStringLiteral(R"({"id":"%1","bundleIdentifier":"a","displayName":"A","configEnabled":false})").arg(text(1)), true, false},
        {QStringLiteral(R"({"id":"nope","bundleIdentifier":"a","displayName":"A"})"), false, false},
        {QStringLiteral(R"({"id":"%1","bundleIdentifier":"a"})").arg(text(1)), false, false},
        {QStringLiteral(R"({"id":"%1","bundleIdentifier":"a","displayName":"A","configEnabled":1})").arg(text(1)), false, false},
    };
    for (const auto &c : cases) {
        const auto r = AppProfileBinding::fromJson(obj(c.json));
        ASSERT_EQ(r.ok(), c.ok) << c.json.toStdString();
        if (r.ok()) {
            EXPECT_EQ(r.value().configEnabled, c.enabled);
            // The flag is written even when the source left it out, so the default becomes
            // explicit on the next save.
            EXPECT_TRUE(r.value().toJson().contains("configEnabled"));
        }
    }
    QJsonArray list;
    list.append(obj(cases[0].json));
    // Index 4 is the case without a displayName; keep this in step when cases are added or
    // reordered. One bad entry fails the whole list instead of being skipped.
    list.append(obj(cases[4].json));
    EXPECT_FALSE(AppProfileBinding::listFromJson(list).ok());
}

// The list's file is written without QJsonDocument; its bytes must stay exactly those that
// QJsonDocument writes (older files, backups and the tests' fixtures compare them).
TEST(AppProfileBinding, TheListIsWrittenByteForByteAsQJsonDocumentWritesIt)
{
    // Builds a string from raw UTF-16 units, which allows surrogate halves with no partner. The
    // QString constructor copies the units, so the result outlives the initializer list.
    const auto units = [](std::initializer_list<char16_t> u) { return QString(reinterpret_cast<const QChar *>(u.begin()), qsizetype(u.size())); };
    // Covers U+0000 and all control characters as well as the quote and the backslash, the
    // characters JSON has to escape.
    QString everyAscii;
    for (char16_t u = 0; u < 0x80; ++u)
        everyAscii.append(QChar(u));
    const QList<QString> names = {
        QString(),
        QStringLiteral("应用 1"),
        QStringLiteral("org.example.app"),
        everyAscii,
        QStringLiteral("quote \" backslash \\ slash / tab \t newline \n"),
        QStringLiteral("Latin-1 ÿ é, ß; U+07FF \u07FF, U+0800 \u0800, U+FFFD \uFFFD"),
        units({0xFFFE, 0xFFFF, 0xFEFF, 0x2028, 0x2029}),
        units({0xD83D, 0xDE00}),                 // a pair: one character, four bytes
        units({'a', 0xD83D}),                    // a high surrogate at the end
        units({0xD83D, 'b', 0xDE00, 'c'}),       // each half alone
        units({0xDE00, 0xD83D}),                 // the halves the wrong way round
        units({0xD83D, 0xD83D, 0xDE00}),         // a lone half before a pair
    };
    QList<AppProfileBinding> bindings;
    // Names run forwards in one text field and backwards in the other, so each of them is tried in
    // both. The flag alternates to cover true and false.
    for (qsizetype i = 0; i < names.size(); ++i)
        bindings.append({uuid(int(i) + 1), names.at(names.size() - 1 - i), names.at(i), i % 2 == 0});
    bindings.append({QUuid(), QStringLiteral("org.null"), QStringLiteral("零"), true});
    // The ids from uuid() contain decimal digits only; this one adds hex letters, whose case must
    // match as well.
    bindings.append({QUuid::fromString(QStringLiteral("{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}")), "a", "b", false});
    // Seeded random texts of any UTF-16 units, weighted towards the ones that need care.
    std::mt19937 random(42);
    // Values at the edges where the output changes: the last control character, the steps from one
    // to two and from two to three UTF-8 bytes, and both ends of the high and low surrogate
    // ranges.
    const char16_t special[] = {0, 0x1f, '"', '\\', 0x7f, 0x80, 0x7ff, 0x800, 0xd800, 0xdbff, 0xdc00, 0xdfff, 0xffff};
    for (int i = 0; i < 300; ++i) {
        QString a, b;
        for (QString *t : {&a, &b}) {
            const int length = int(random() % 12);
            for (int k = 0; k < length; ++k) {
                // About a third of the units come from the table and the rest from the whole
                // 16-bit range. The fixed seed repeats the same texts on every run; only the ids
                // differ.
                const char16_t u = random() % 3 == 0 ? special[random() % std::size(special)] : char16_t(random() % 0x10000);
                t->append(QChar(u));
            }
        }
        bindings.append({QUuid::createUuid(), a, b, random() % 2 == 0});
    }
    // No binding, one, two and the full list cover the empty array, an element without a
    // separator, and separators between elements.
    for (const qsizetype count : {qsizetype(0), qsizetype(1), qsizetype(2), bindings.size()}) {
        const QList<AppProfileBinding> list = bindings.first(count);
        const QByteArray expected = JsonFields::encode(AppProfileBinding::listToJson(list));
        const QByteArray written = AppProfileBinding::encodedList(list);
        if (written != expected) {
            // Name the first binding whose text differs.
            for (const AppProfileBinding &b : list) {
                ASSERT_EQ(AppProfileBinding::encodedList({b}), JsonFields::encode(AppProfileBinding::listToJson({b})))
                    << "bundle " << b.bundleIdentifier.toStdString() << ", name " << b.displayName.toStdString();
            }
        }
        // Still needed after the loop above: if every binding matches on its own, the difference
        // lies in how they are joined, and only this check reports it.
        ASSERT_EQ(written, expected) << count << " bindings";
    }
}

// The profile being copied from is left out of its own targets. The global profile comes first
// when offered, and bindings follow in list order, including the disabled Beta.
TEST(ProfileMoveTarget, CopyTargets)
{
    AppProfileBinding a{uuid(1), "a", "Alpha", true};
    AppProfileBinding b{uuid(2), "b", "Beta", false};
    auto titles = [](const QList<ProfileMoveTarget> &targets) {
        QStringList t;
        for (const auto &x : targets)
            t << x.title;
        return t;
    };
    EXPECT_EQ(titles(ProfileMoveTarget::copyTargets({a, b}, ProfileSelection::defaultProfile())),
              (QStringList{"Alpha", "Beta"}));
    EXPECT_EQ(titles(ProfileMoveTarget::copyTargets({a, b}, ProfileSelection::app(uuid(1)))),
              (QStringList{"全局", "Beta"}));
    EXPECT_TRUE(ProfileMoveTarget::copyTargets({}, ProfileSelection::defaultProfile()).isEmpty());

    const ProfileMoveTarget global{ProfileSelection::defaultProfile(), "全局"};
    EXPECT_EQ(global.identity(), "default");
    const ProfileMoveTarget t1{ProfileSelection::app(uuid(1)), "x"};
    const ProfileMoveTarget t2{ProfileSelection::app(uuid(1)), "y"};
    EXPECT_EQ(t1.identity(), text(1));
    // Identity depends on the selection alone, whereas equality also compares the title, so a
    // renamed target keeps its identity but is no longer equal.
    EXPECT_EQ(t1.identity(), t2.identity());
    EXPECT_NE(t1, t2);
    EXPECT_EQ(ProfileSelection::app(uuid(1)), ProfileSelection::app(uuid(1)));
    // An app selection with a null id must not be mistaken for the default profile.
    EXPECT_NE(ProfileSelection::defaultProfile(), ProfileSelection::app(QUuid()));
    EXPECT_NE(qHash(ProfileSelection::defaultProfile()), qHash(ProfileSelection::app(uuid(1))));
}

TEST(LegacyKestavonDocument, NeedsEveryKey)
{
    const QString config = QStringLiteral(R"({"actions":[],"layout":{"sectorCount":8,"slots":[]}})");
    // The same configuration text fills both %1 places, once as the default profile and once
    // inside the app entry.
    const QString good = QStringLiteral(
        R"({"defaultProfile":%1,"appProfiles":[{"id":"%2","bundleIdentifier":"b","displayName":"B","profile":%1}]})")
                             .arg(config, text(3));
    const auto r = LegacyKestavonDocument::decode(good.toUtf8());
    ASSERT_TRUE(r.ok()) << r.error().description().toStdString();
    ASSERT_EQ(r.value().appProfiles.size(), 1);
    EXPECT_EQ(r.value().appProfiles[0].id, uuid(3));
    // Three incomplete inputs are refused in turn: one without appProfiles, one whose app entry
    // has no profile, and a bare configuration without the outer document.
    EXPECT_FALSE(LegacyKestavonDocument::decode(QStringLiteral(R"({"defaultProfile":%1})").arg(config).toUtf8()).ok());
    EXPECT_FALSE(LegacyKestavonDocument::decode(
                     QStringLiteral(R"({"defaultProfile":%1,"appProfiles":[{"id":"%2","bundleIdentifier":"b","displayName":"B"}]})")
                         .arg(config, text(3)).toUtf8())
                     .ok());
    EXPECT_FALSE(LegacyKestavonDocument::decode(config.toUtf8()).ok());
}
