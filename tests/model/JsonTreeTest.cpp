/*
 * Checks our own JSON parser from three sides: which byte strings it accepts, which values its
 * nodes return, and whether whole records survive an encode and decode round trip. Each test hands
 * bytes to JsonTree::parse, looks at ok() and then reads through the node from root(). Qt's
 * QJsonDocument serves as the reference where a value can be compared with a second reader. The
 * record test goes through AppConfiguration and ActionItem, so the byte path and the QJsonValue
 * path must agree.
 */
#include "model/AppConfiguration.h"
#include "model/JsonTree.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

// The stored records are read through our own parser; it must accept and reject
// documents as strictly as JSON does and read their values exactly.
TEST(JsonTree, AcceptsAndRejectsLikeStrictJson)
{
    const struct {
        const char *json;
        bool ok;
    } cases[] = {
        {R"({"a": [1, -2.5e3, 0, true, false, null, "x"]})", true},
        {R"([])", true},
        {"  {\n\t\"a\" : {} }  \n", true},
        {R"({"s": "\u00e9\ud83d\ude00\n\"\\\/"})", true},
        {"{\"s\": \"\xe4\xb8\xad\"}", true},
        {"", false},
        {"   ", false},
        {"3", false},
        {R"("text")", false},
        {R"({"a": 1,})", false},
        {R"({"a" 1})", false},
        {R"({a: 1})", false},
        {R"([1, 2)", false},
        {R"({"a": 01})", false},
        {R"({"a": 1.})", false},
        {R"({"a": .5})", false},
        {R"({"a": +1})", false},
        {R"({"a": tru})", false},
        {R"({"a": "unterminated})", false},
        {"{\"a\": \"tab\there\"}", false},
        {R"({"a": "\x"})", false},
        {R"({"a": "\u12"})", false},
        {"{\"a\": \"\xff\"}", false},
        {"{\"a\": \"\xc0\xaf\"}", false},
        {"{\"a\": \"\xed\xa0\x80\"}", false},
        {R"({"a": 1} {"b": 2})", false},
        {R"({"a": 1e999})", false},
    };
    for (const auto &c : cases) {
        // QByteArray stops at the first NUL of a C string, so a document with an embedded NUL byte
        // cannot be written as a row of this table.
        const auto tree = JsonTree::parse(QByteArray(c.json));
        EXPECT_EQ(tree.ok(), c.ok) << c.json;
        if (!tree.ok()) {
            EXPECT_EQ(tree.error().kind(), JsonDecodeError::Kind::invalidJSON);
        }
    }
    // The 600 opening brackets are matched by 600 closing ones, so the text is well formed and
    // only a limit on nesting depth can make the parser refuse it.
    QByteArray deep(600, '[');
    deep += QByteArray(600, ']');
    EXPECT_FALSE(JsonTree::parse(deep).ok());
}

TEST(JsonTree, ReadsValuesExactly)
{
    const QByteArray json = R"({"s": "a\u00e9\ud83d\ude00\n\"\\\/b", "n": -12.5, "i": 9007199254740992,
        "t": true, "f": false, "z": null, "arr": [1, "two", {"k": "v"}], "dup": 1, "dup": 2})";
    const auto tree = JsonTree::parse(json);
    ASSERT_TRUE(tree.ok());
    const JsonNode root = tree.value()->root();
    const QJsonObject reference = QJsonDocument::fromJson(json).object();
    EXPECT_EQ(root.value(QLatin1String("s")).toString(), reference.value("s").toString());
    EXPECT_EQ(root.value(QLatin1String("s")).toString(), QString::fromUtf8("a\u00e9\U0001F600\n\"\\/b"));
    EXPECT_EQ(root.value(QLatin1String("n")).toDouble(), -12.5);
    // 9007199254740992 is 2^53, the end of the range in which a double holds every integer
    // exactly.
    EXPECT_EQ(root.value(QLatin1String("i")).toDouble(), 9007199254740992.0);
    EXPECT_TRUE(root.value(QLatin1String("t")).toBool());
    EXPECT_TRUE(root.value(QLatin1String("f")).isBool());
    EXPECT_FALSE(root.value(QLatin1String("f")).toBool());
    EXPECT_TRUE(root.value(QLatin1String("z")).isNull());
    EXPECT_TRUE(root.value(QLatin1String("missing")).isUndefined());
    // The key occurs twice, with 1 and then 2; the later value counts.
    EXPECT_EQ(root.value(QLatin1String("dup")).toDouble(), 2);
    const JsonNode arr = root.value(QLatin1String("arr"));
    ASSERT_EQ(arr.size(), 3);
    EXPECT_EQ(arr.at(1).toString(), QStringLiteral("two"));
    EXPECT_EQ(arr.at(2).value(QLatin1String("k")).toString(), QStringLiteral("v"));
    // The array has indexes 0 to 2, so 3 is one past the end and must give an undefined node.
    EXPECT_TRUE(arr.at(3).isUndefined());
    // Members keep the order of the document: sorted by key, "arr" would come first.
    EXPECT_EQ(root.keyAt(0), QByteArrayView("s"));
}

TEST(JsonTree, RecordsReadTheSameFromBytesAndFromQJsonValues)
{
    AppConfiguration c;
    ActionItem a;
    a.id = QUuid::createUuid();
    a.type = ActionType::shellScript;
    // The label and the content hold quotes, backslashes, a line break, a tab and the control
    // character U+0001, which JSON can carry only as escapes, plus Chinese text.
    a.label = QStringLiteral("脚本 \"引号\" \\ /");
    a.content = QStringLiteral("echo \"$KV_SELECTED\"\n\tdone \u0001");
    a.shellShowsResultAlert = true;
    c.actions = {a};
    // Runs before both encodings, so the two results are compared with the same normalized
    // configuration.
    c.normalizePresets();
    const auto fromBytes = AppConfiguration::decode(c.encoded());
    const auto fromValue = AppConfiguration::fromJson(c.toJson());
    ASSERT_TRUE(fromBytes.ok());
    ASSERT_TRUE(fromValue.ok());
    EXPECT_EQ(fromBytes.value(), c);
    EXPECT_EQ(fromValue.value(), c);
    EXPECT_FALSE(ActionItem::fromJson(QJsonValue(QStringLiteral("x"))).ok());
    EXPECT_EQ(ActionItem::fromJson(QJsonValue(5)).error().kind(), JsonDecodeError::Kind::wrongType);
}

// The reader steps over plain text and indentation several bytes at a time; special
// characters must be noticed at every position of such a step.
TEST(JsonTree, SpecialCharactersAtEveryOffset)
{
    const QByteArray specials[] = {"\\\"", "\\\\", "\\n", "\xc3\xa9", "\xe4\xb8\xad", "\xf0\x9f\x98\x80", "\t", "\x01", "\xff"};
    for (const QByteArray &special : specials) {
        // Offsets 0 to 17 put the special character at every position of an 8- or 16-byte step and
        // just beyond it; the indent widths shift where the text itself begins.
        for (int before = 0; before < 18; ++before) {
            for (int indent : {0, 1, 7, 8, 9, 17}) {
                const QByteArray text = QByteArray(before, 'a') + special + QByteArray(before % 5, 'b');
                const QByteArray json = "{\n" + QByteArray(indent, ' ') + "\"k\": \"" + text + "\"\n" + QByteArray(indent, ' ') + "}";
                const auto tree = JsonTree::parse(json);
                QJsonParseError qtError;
                const QJsonDocument reference = QJsonDocument::fromJson(json, &qtError);
                // JSON forbids raw control characters below U+0020 inside a string, and the byte
                // 0xff occurs in no UTF-8 text. The other specials are proper escapes or complete
                // UTF-8 sequences of two to four bytes.
                const bool valid = special != "\t" && special != "\x01" && special != "\xff";
                ASSERT_EQ(tree.ok(), valid) << json.toStdString();
                if (valid) {
                    ASSERT_EQ(qtError.error, QJsonParseError::NoError);
                    EXPECT_EQ(tree.value()->root().value(QLatin1String("k")).toString(),
                              reference.object().value("k").toString())
                        << json.toStdString();
                }
            }
        }
    }
}
