/*
 * Checks ActionItem's JSON decoding and encoding, built-in lists, icon choice, sorting and
 * load-time clean-up, then MonitorMetric's tables and the actions made from them. Decoding goes
 * from a JSON literal through parseObject to fromJson, whose result is tested with ok() before
 * value() or error() is read. Other tests start from make(), which gives an item a new id, and
 * then set the fields under study. The tests share constants and helpers but no mutable state, so
 * they can run in any order.
 */
#include "model/ActionItem.h"
#include "model/JsonFields.h"
#include "model/MonitorMetric.h"

#include <QDir>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Upper case without braces is the form the encoder writes. The first test compares its output
// with this text, and the same id is spelled out again inside the JSON literals, so a change here
// must be made there too.
const char *kID = "0F6E0A52-3C2B-4B1D-9C44-61A1C2D3E4F5";

// Malformed text gives a null document and therefore an empty object, not a parse error. A typing
// mistake in a literal would then show up as a missing key.
QJsonObject parseObject(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// Each call draws a new random id, and equality includes the id, so two items made with the same
// arguments differ until one id is copied to the other.
ActionItem make(ActionType type, const QString &label = QStringLiteral("x"))
{
    ActionItem a;
    a.id = QUuid::createUuid();
    a.type = type;
    a.label = label;
    return a;
}

} // namespace

TEST(ActionItem, MinimalObjectDecodesWithOptionalFieldsAbsentAndEncodesBackWithoutThem)
{
    const QJsonObject in = parseObject(
        R"({"id":"0F6E0A52-3C2B-4B1D-9C44-61A1C2D3E4F5","type":"shellScript","label":"Build",
            "content":"make","unknownKey":42})");
    const auto r = ActionItem::fromJson(in);
    // Ends the test on failure, because the lines below read value().
    ASSERT_TRUE(r.ok()) << r.error().description().toStdString();
    const ActionItem &a = r.value();
    EXPECT_EQ(a.type, ActionType::shellScript);
    EXPECT_FALSE(a.icon.has_value());
    EXPECT_FALSE(a.openTarget.has_value());
    EXPECT_FALSE(a.shellShowsResultAlert.has_value());
    EXPECT_FALSE(a.shellConfirmsBeforeRun.has_value());
    EXPECT_FALSE(a.shellUsesTextContext.has_value());
    const QJsonObject out = a.toJson();
    // QJsonObject returns its keys sorted, hence the alphabetical list. Comparing the whole list
    // shows that unknownKey is dropped and that absent optionals are left out rather than written
    // as null.
    EXPECT_EQ(out.keys(), (QStringList{"content", "id", "label", "type"}));
    EXPECT_EQ(out.value("id").toString(), QString::fromLatin1(kID));
}

// A field added to ActionItem should be given a value here as well; left unset, it would compare
// equal on both sides even if the encoder forgot it.
TEST(ActionItem, EveryFieldSurvivesARoundTrip)
{
    ActionItem a = make(ActionType::openApp, QStringLiteral("终端"));
    a.shortcut = "cmd+t";
    a.content = "/tmp";
    a.workflowName = "flow";
    a.bundleIdentifier = "org.example.term";
    a.openTarget = QuickOpenTarget::folder;
    // The length is explicit because the first byte is zero: without it the constructor would stop
    // there and give an empty array. These bytes cannot stand in a JSON string as they are, so
    // they also exercise the text encoding of the bookmark.
    a.securityScopedBookmark = QByteArray("\x00\x01\xff", 3);
    a.securityScopedPath = "/home";
    a.shellWorkingDirectoryMode = ShellWorkingDirectoryMode::finderAtRuntime;
    // A false value must come back as present and false. An encoder that skipped false flags would
    // return an absent optional, and the comparison with the original would fail.
    a.shellShowsResultAlert = false;
    a.shellConfirmsBeforeRun = true;
    a.shellUsesTextContext = false;
    a.icon = "star.fill";
    const auto back = ActionItem::fromJson(a.toJson());
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.value(), a);
    // Equal items must hash alike, or lookups in a QSet or QHash would miss them.
    EXPECT_EQ(qHash(back.value()), qHash(a));
    // QUuid writes lower case, so the expected text is raised to upper case.
    EXPECT_EQ(a.toJson().value("id").toString(), a.id.toString(QUuid::WithoutBraces).toUpper());
}

TEST(ActionItem, DecodingRejectsBadInputWithTypedErrors)
{
    // Each row spoils one field, and the path must name that field. Enum texts are matched by
    // exact case, so "Shortcut" and "Fixed" are invalid values. The braced id is refused even
    // though QUuid itself can parse that form. A value of the wrong JSON type, such as the id 7,
    // is told apart from a string that cannot be understood, such as "not-a-uuid".
    const struct {
        const char *json;
        JsonDecodeError::Kind kind;
        const char *path;
    } cases[] = {
        {R"({"type":"text","label":"a"})", JsonDecodeError::Kind::missingKey, "id"},
        {R"({"id":"0F6E0A52-3C2B-4B1D-9C44-61A1C2D3E4F5","label":"a"})",
         JsonDecodeError::Kind::missingKey, "type"},
        {R"({"id":"0F6E0A52-3C2B-4B1D-9C44-61A1C2D3E4F5","type":"text"})",
         JsonDecodeError::Kind::missingKey, "label"},
        {R"({"id":"0F6E0A52-3C2B-4B1D-9C44-61A1C2D3E4F5","type":"Shortcut","label":"a"})",
         JsonDecodeError::Kind::invalidValue, "type"},
        {R"({"id":"{0F6E0A52-3C2B-4B1D-9C44-61A1C2D3E4F5}","type":"text","label":"a"})",
         JsonDecodeError::Kind::invalidValue, "id"},
        {R"({"id":"not-a-uuid","type":"text","label":"a"})", JsonDecodeError::Kind::invalidValue,
         "id"},
        {R"({"id":7,"type":"text","label":"a"})", JsonDecodeError::Kind::wrongType, "id"},
        {R"({"id":"0F6E0A52-3C2B-4B1D-9C44-61A1C2D3E4F5","type":"text","label":5})",
         JsonDecodeError::Kind::wrongType, "label"},
        {R"({"id":"0F6E0A52-3C2B-4B1D-9C44-61A1C2D3E4F5","type":"openApp","label":"a","openTarget":"dir"})",
         JsonDecodeError::Kind::invalidValue, "openTarget"},
        {R"({"id":"0F6E0A52-3C2B-4B1D-9C44-61A1C2D3E4F5","type":"shellScript","label":"a","shellWorkingDirectoryMode":"Fixed"})",
         JsonDecodeError::Kind::invalidValue, "shellWorkingDirectoryMode"},
        {R"({"id":"0F6E0A52-3C2B-4B1D-9C44-61A1C2D3E4F5","type":"shellScript","label":"a","shellConfirmsBeforeRun":"yes"})",
         JsonDecodeError::Kind::wrongType, "shellConfirmsBeforeRun"},
        {R"({"id":"0F6E0A52-3C2B-4B1D-9C44-61A1C2D3E4F5","type":"text","label":"a","content":["x"]})",
         JsonDecodeError::Kind::wrongType, "content"},
        {R"({"id":"0F6E0A52-3C2B-4B1D-9C44-61A1C2D3E4F5","type":"text","label":"a","securityScopedBookmark":"@@@"})",
         JsonDecodeError::Kind::invalidValue, "securityScopedBookmark"},
    };
    for (const auto &c : cases) {
        const auto r = ActionItem::fromJson(parseObject(c.json));
        // An accepted row ends the whole test here, since there would be no error to read below;
        // later rows are then not tried.
        ASSERT_FALSE(r.ok()) << c.json;
        EXPECT_EQ(r.error().kind(), c.kind) << c.json;
        EXPECT_EQ(r.error().path(), QString::fromLatin1(c.path)) << c.json;
        EXPECT_FALSE(r.error().description().isEmpty());
    }
    // Input that is not an object at all must fail as an ordinary error result too, for a number
    // as well as an array.
    EXPECT_FALSE(ActionItem::fromJson(QJsonValue(3)).ok());
    EXPECT_FALSE(ActionItem::fromJson(QJsonValue(QJsonArray())).ok());
}

// An explicit null on an optional key means the same as leaving the key out, whereas a value of
// another wrong type is an error, as the "content":["x"] row above shows.
TEST(ActionItem, NullOptionalKeysReadAsAbsent)
{
    const auto r = ActionItem::fromJson(parseObject(
        R"({"id":"0F6E0A52-3C2B-4B1D-9C44-61A1C2D3E4F5","type":"stickyNote","label":"n",
            "icon":null,"content":null,"shellUsesTextContext":null})"));
    ASSERT_TRUE(r.ok());
    EXPECT_FALSE(r.value().icon);
    EXPECT_FALSE(r.value().content);
    // This tests whether the optional holds a value, not the flag inside it: a null decoded as a
    // present false would fail here.
    EXPECT_FALSE(r.value().shellUsesTextContext);
}

TEST(ActionItem, OneBadActionFailsTheListAndNamesIt)
{
    QJsonArray list;
    list.append(make(ActionType::text).toJson());
    QJsonObject bad = make(ActionType::text).toJson();
    // insert replaces the existing type, so the item stays complete apart from this one value,
    // which fails by its capital letter.
    bad.insert("type", "Text");
    list.append(bad);
    const auto r = ActionItem::listFromJson(list);
    ASSERT_FALSE(r.ok());
    // The list puts its zero-based index before the item's own path: the second element's "type"
    // becomes "[1].type". One failing element fails the whole list, even though element 0 is
    // valid.
    EXPECT_EQ(r.error().path(), QStringLiteral("[1].type"));
}

TEST(ActionItem, DefaultActionsAreTheTenBuiltInsWithFreshIds)
{
    const auto a = ActionItem::defaultActions();
    const auto b = ActionItem::defaultActions();
    ASSERT_EQ(a.size(), 10);
    const QStringList labels = {"复制", "粘贴", "撤销", "保存", "全选",
                                "总结提炼", "润色改写", "分步说明", "对比分析", "补充完善"};
    // The order matters as well as the content: indexes 0 to 4 are shortcuts and 5 to 9 are texts.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(a[i].label, labels[i]);
        EXPECT_EQ(a[i].type, i < 5 ? ActionType::shortcut : ActionType::text);
        EXPECT_NE(a[i].id, b[i].id);
        EXPECT_NE(a[i], b[i]);
        // With the id copied over, the two items must be equal, which proves that separate calls
        // differ in nothing but their ids.
        ActionItem sameID = b[i];
        sameID.id = a[i].id;
        EXPECT_EQ(sameID, a[i]);
        // Each operand tests whether an optional is present, so an empty string stored in one of
        // these fields would fail too.
        EXPECT_FALSE(a[i].bundleIdentifier || a[i].openTarget || a[i].workflowName);
    }
    EXPECT_EQ(a[0].shortcut, QStringLiteral("cmd+c"));
    EXPECT_EQ(a[4].icon, QStringLiteral("selection.pin.in.out"));
    EXPECT_EQ(a[9].content,
              QStringLiteral("请在现有内容基础上适当补充细节和例子，把说明写得更完整、更容易理解。"));
}

// Letter case, spaces around the plus sign and long or short modifier names make no difference.
// Arrow keys share one symbol with or without modifiers, and both an unlisted combination such as
// cmd+shift+s and an empty text fall back to "command".
TEST(ActionItem, IconForShortcut)
{
    const struct {
        const char *text;
        const char *symbol;
    } cases[] = {
        {"Command + C", "doc.on.doc"},
        {"CMD+SHIFT+Z", "arrow.uturn.forward"},
        {"cmd+shift+s", "command"},
        {"ctrl+opt+left", "arrow.up.and.down.and.arrow.left.and.right"},
        {"Control+Option+Right", "arrow.up.and.down.and.arrow.left.and.right"},
        {"downarrow", "arrow.up.and.down.and.arrow.left.and.right"},
        {"cmd+tab", "arrow.left.arrow.right"},
        {"", "command"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ActionItem::iconForShortcut(QString::fromUtf8(c.text)), QLatin1String(c.symbol))
            << c.text;
}

TEST(ActionItem, DefaultAndDisplayIcons)
{
    auto monitor = [](const char *content) {
        ActionItem a = make(ActionType::monitor);
        // A null argument leaves content absent, which is a different case from an empty string.
        if (content)
            a.content = QString::fromLatin1(content);
        return a;
    };
    EXPECT_EQ(monitor("networkUpload").defaultIcon(), "arrow.up.arrow.down.circle");
    EXPECT_EQ(monitor("gpu").defaultIcon(), "cpu");
    EXPECT_EQ(monitor(nullptr).defaultIcon(), "cpu");
    EXPECT_EQ(monitor("swapUsage").defaultIcon(), "arrow.left.arrow.right.square");

    // A stored icon is not always the one shown. "star.fill" is kept, "terminal" becomes its
    // filled form, and "pencil.line", an unknown name, an empty one and an absent one end in the
    // symbol for the action's type.
    const struct {
        ActionType type;
        const char *icon;
        const char *shown;
    } cases[] = {
        {ActionType::shellScript, "terminal", "terminal.fill"},
        {ActionType::shellScript, "star.fill", "star.fill"},
        {ActionType::text, "pencil.line", "text.bubble.fill"},
        {ActionType::text, "", "text.bubble.fill"},
        {ActionType::text, nullptr, "text.bubble.fill"},
        {ActionType::stickyNote, "unknown", "note.text"},
        {ActionType::macShortcut, nullptr, "wand.and.stars"},
        {ActionType::openApp, nullptr, "arrow.up.forward.app"},
    };
    for (const auto &c : cases) {
        ActionItem a = make(c.type);
        if (c.icon)
            a.icon = QString::fromLatin1(c.icon);
        EXPECT_EQ(a.displayIcon(), QLatin1String(c.shown)) << c.shown;
    }
    const auto defaults = ActionItem::defaultActions();
    EXPECT_EQ(defaults[3].displayIcon(), "square.and.arrow.down");
    EXPECT_EQ(defaults[6].displayIcon(), "text.bubble.fill");
    // Pins the size and both ends of the list, so adding or removing a choice means changing these
    // numbers too.
    EXPECT_EQ(ActionItem::iconChoices().size(), 56);
    EXPECT_EQ(ActionItem::iconChoices().first(), "command");
    EXPECT_EQ(ActionItem::iconChoices().last(), "wrench.and.screwdriver.fill");
}

TEST(ActionItem, SortsAreStable)
{
    QList<ActionItem> list = {make(ActionType::macShortcut, "A"), make(ActionType::text, "B"),
                              make(ActionType::shortcut, "C"), make(ActionType::text, "D"),
                              make(ActionType::stickyNote, "E"), make(ActionType::monitor, "F")};
    ActionItem::sortByTypeOrder(list);
    QStringList labels;
    for (const auto &a : list)
        labels << a.label;
    // The types come out as shortcut, text, sticky note, monitor, Mac shortcut. B and D are both
    // texts and keep their input order, which is what stability means here.
    EXPECT_EQ(labels, (QStringList{"C", "B", "D", "E", "F", "A"}));

    // Two notes with the same label can be told apart by id alone, so the checks below compare
    // ids. The input b, n1, a, n2 must become a, b, n1, n2.
    ActionItem n1 = make(ActionType::stickyNote, "同名");
    ActionItem n2 = make(ActionType::stickyNote, "同名");
    QList<ActionItem> notes = {make(ActionType::stickyNote, "b"), n1,
                               make(ActionType::stickyNote, "a"), n2};
    ActionItem::sortByLabel(notes);
    EXPECT_EQ(notes[0].label, "a");
    EXPECT_EQ(notes[1].label, "b");
    EXPECT_EQ(notes[2].id, n1.id);
    EXPECT_EQ(notes[3].id, n2.id);
}

TEST(ActionItem, EffectiveOpenTargetAndWorkingDirectoryMode)
{
    // A real folder is needed, because an existing directory and a missing path give different
    // targets below.
    QTemporaryDir dir;
    ActionItem a = make(ActionType::openApp);
    EXPECT_EQ(a.effectiveOpenTarget(), QuickOpenTarget::app);
    EXPECT_FALSE(a.hasOpenTargetValue());
    // Surrounding blanks and the line end must be trimmed before the path is looked up, or the
    // folder would not be found.
    a.content = QStringLiteral("  ") + dir.path() + QStringLiteral("\n");
    EXPECT_EQ(a.effectiveOpenTarget(), QuickOpenTarget::folder);
    EXPECT_TRUE(a.hasOpenTargetValue());
    // A path at which nothing exists counts as a file.
    a.content = dir.path() + QStringLiteral("/missing.txt");
    EXPECT_EQ(a.effectiveOpenTarget(), QuickOpenTarget::file);
    // A bundle identifier of blanks counts as none, so the path still decides. A real one then
    // wins over the path, and an explicit openTarget wins over both.
    a.bundleIdentifier = QStringLiteral(" \t");
    EXPECT_EQ(a.effectiveOpenTarget(), QuickOpenTarget::file);
    a.bundleIdentifier = QStringLiteral("org.example.app");
    EXPECT_EQ(a.effectiveOpenTarget(), QuickOpenTarget::app);
    a.openTarget = QuickOpenTarget::folder;
    EXPECT_EQ(a.effectiveOpenTarget(), QuickOpenTarget::folder);

    ActionItem s = make(ActionType::shellScript);
    EXPECT_EQ(s.effectiveShellWorkingDirectoryMode(), ShellWorkingDirectoryMode::none);
    // A stored path alone implies the fixed mode; an explicit mode then overrides it. For a type
    // other than shellScript the answer is none, even with both fields still set.
    s.securityScopedPath = QStringLiteral("/tmp");
    EXPECT_EQ(s.effectiveShellWorkingDirectoryMode(), ShellWorkingDirectoryMode::fixed);
    s.shellWorkingDirectoryMode = ShellWorkingDirectoryMode::pickAtRuntime;
    EXPECT_EQ(s.effectiveShellWorkingDirectoryMode(), ShellWorkingDirectoryMode::pickAtRuntime);
    s.type = ActionType::text;
    EXPECT_EQ(s.effectiveShellWorkingDirectoryMode(), ShellWorkingDirectoryMode::none);
}

TEST(ActionItem, NormalizeOnLoad)
{
    QTemporaryDir dir;
    ActionItem mac = make(ActionType::macShortcut);
    mac.icon = QStringLiteral("apple.shortcuts");
    mac.securityScopedBookmark = QByteArray("b");
    mac.securityScopedPath = QStringLiteral("/x");
    // The result is a separate item. For a Mac shortcut the old icon name is replaced and the
    // bookmark and path are dropped, while the shell script below keeps its path.
    const ActionItem m = ActionItem::normalizeOnLoad(mac);
    EXPECT_EQ(m.icon, QStringLiteral("wand.and.stars"));
    EXPECT_FALSE(m.securityScopedBookmark);
    EXPECT_FALSE(m.securityScopedPath);

    ActionItem shell = make(ActionType::shellScript);
    shell.icon = QString(); // empty is not absent
    shell.securityScopedPath = QStringLiteral("/x");
    const ActionItem s = ActionItem::normalizeOnLoad(shell);
    // An absent optional does not equal an empty QString, so this fails if the empty icon is
    // cleared or replaced by a default.
    EXPECT_EQ(s.icon, QString());
    EXPECT_EQ(s.securityScopedPath, QStringLiteral("/x"));

    ActionItem open = make(ActionType::openApp);
    open.content = dir.path();
    // The target worked out from the path is stored in the item, so it no longer depends on what
    // exists on disk later.
    EXPECT_EQ(ActionItem::normalizeOnLoad(open).openTarget, QuickOpenTarget::folder);
    EXPECT_EQ(ActionItem::normalizeOnLoad(make(ActionType::monitor)).icon,
              QStringLiteral("gauge.with.dots.needle.67percent"));
}

TEST(MonitorMetric, TablesAndBuiltInActions)
{
    ASSERT_EQ(MonitorMetric::allCases().size(), 10);
    QSet<QUuid> ids;
    for (MonitorMetric m : MonitorMetric::allCases()) {
        EXPECT_EQ(MonitorMetric::fromRawValue(m.rawValue()), m);
        const ActionItem a = m.builtInAction();
        EXPECT_EQ(a.id, m.builtInActionID());
        EXPECT_FALSE(a.id.isNull());
        // Unlike the default actions, a metric's built-in action has the same id on every call, so
        // repeated calls give equal items.
        EXPECT_EQ(a, m.builtInAction());
        EXPECT_EQ(a.type, ActionType::monitor);
        EXPECT_EQ(a.label, m.shortTitle());
        EXPECT_EQ(a.content, m.rawValue());
        EXPECT_EQ(a.icon, m.symbolName());
        EXPECT_EQ(a.defaultIcon(), m.symbolName());
        EXPECT_FALSE(a.shortcut || a.bundleIdentifier || a.openTarget);
        ids.insert(a.id);
    }
    // A set drops duplicates, so ten entries mean that no two metrics share an id.
    EXPECT_EQ(ids.size(), 10);
    EXPECT_EQ(JsonFields::uuidText(MonitorMetric(MonitorMetric::diskIO).builtInActionID()),
              "A1000001-0000-4000-8000-000000000010");
    // fromContent accepts "networkDownload" as another name for the traffic metric and falls back
    // to cpuUsage when the content is absent. fromRawValue has no such fallback: a raw value in
    // the wrong case gives an empty result.
    EXPECT_EQ(MonitorMetric::fromContent(QStringLiteral("networkDownload")),
              MonitorMetric::networkTraffic);
    EXPECT_EQ(MonitorMetric::fromContent(std::nullopt), MonitorMetric::cpuUsage);
    EXPECT_EQ(MonitorMetric::fromContent(QStringLiteral("CPUUsage")), MonitorMetric::cpuUsage);
    EXPECT_FALSE(MonitorMetric::fromRawValue(u"memoryusage"));
    EXPECT_EQ(MonitorMetric(MonitorMetric::systemPower).shortTitle(), QStringLiteral("功耗"));
}
