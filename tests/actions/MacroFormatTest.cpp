#include <gtest/gtest.h>

#include "actions/ShortcutParser.h"

namespace SP = ShortcutParser;

namespace {

QString seqOf(const QByteArray &json, bool urlSafe = true)
{
    QByteArray b64 = json.toBase64();
    if (urlSafe) {
        b64.replace('+', '-').replace('/', '_');
        b64.replace("=", "");
    }
    return QStringLiteral("seq:") + QString::fromLatin1(b64);
}

} // namespace

TEST(MacroFormat, RoundTripIsUrlSafeAndExact)
{
    const QList<RecordedKeyStroke> strokes = {
        {55, true, 0x100000, 0},
        {8, true, 0x100000, 120},
        {8, false, 0x100000, 80},
        {55, false, 0, 1500},
        {65535, true, 0xFFFFFFFFull, 4294967295u},
    };
    const auto text = SP::encodeMacro(strokes);
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->startsWith(QStringLiteral("seq:")));
    const QString payload = text->mid(4);
    EXPECT_FALSE(payload.contains(QLatin1Char('+')));
    EXPECT_FALSE(payload.contains(QLatin1Char('/')));
    EXPECT_FALSE(payload.contains(QLatin1Char('=')));
    EXPECT_EQ(SP::decodeMacro(*text), std::optional<QList<RecordedKeyStroke>>(strokes));
    EXPECT_FALSE(SP::encodeMacro({}));
}

TEST(MacroFormat, WriterUsesCompactJsonInKeyOrder)
{
    const auto text = SP::encodeMacro({{6, true, 0x120000, 0}});
    QByteArray b64 = text->mid(4).toLatin1();
    b64.replace('-', '+').replace('_', '/');
    const auto json = QByteArray::fromBase64(b64);
    EXPECT_EQ(json, QByteArray(R"([{"keyCode":6,"keyDown":true,"flags":1179648,"delayMs":0}])"));
}

TEST(MacroFormat, ReaderTable)
{
    const QList<RecordedKeyStroke> one = {{6, true, 0x100000, 0}};
    const struct {
        const char *name;
        QString text;
        std::optional<QList<RecordedKeyStroke>> expected;
    } rows[] = {
        {"standard alphabet with padding",
         seqOf(R"([{"keyCode":6,"keyDown":true,"flags":1048576,"delayMs":0}] )", false), one},
        {"other key order and extra keys",
         seqOf(R"([{"flags":1048576,"extra":"x","keyDown":true,"keyCode":6}])"), one},
        {"delay null", seqOf(R"([{"keyCode":6,"keyDown":true,"flags":1048576,"delayMs":null}])"), one},
        {"delay missing", seqOf(R"([{"keyCode":6,"keyDown":true,"flags":1048576}])"), one},
        {"flags missing", seqOf(R"([{"keyCode":6,"keyDown":true,"delayMs":3}])"), std::nullopt},
        {"keyDown missing", seqOf(R"([{"keyCode":6,"flags":0}])"), std::nullopt},
        {"keyDown a number", seqOf(R"([{"keyCode":6,"keyDown":1,"flags":0}])"), std::nullopt},
        {"keyCode too large", seqOf(R"([{"keyCode":65536,"keyDown":true,"flags":0}])"), std::nullopt},
        {"keyCode negative", seqOf(R"([{"keyCode":-1,"keyDown":true,"flags":0}])"), std::nullopt},
        {"keyCode fraction", seqOf(R"([{"keyCode":1.5,"keyDown":true,"flags":0}])"), std::nullopt},
        {"keyCode text", seqOf(R"([{"keyCode":"6","keyDown":true,"flags":0}])"), std::nullopt},
        {"delay too large",
         seqOf(R"([{"keyCode":6,"keyDown":true,"flags":0,"delayMs":4294967296}])"), std::nullopt},
        {"delay negative", seqOf(R"([{"keyCode":6,"keyDown":true,"flags":0,"delayMs":-5}])"),
         std::nullopt},
        {"flags negative", seqOf(R"([{"keyCode":6,"keyDown":true,"flags":-1}])"), std::nullopt},
        {"empty array", seqOf("[]"), std::nullopt},
        {"object, not array", seqOf(R"({"keyCode":6,"keyDown":true,"flags":0})"), std::nullopt},
        {"array of numbers", seqOf("[1,2]"), std::nullopt},
        {"not JSON", seqOf("hello"), std::nullopt},
        {"upper-case prefix",
         QStringLiteral("SEQ:") + seqOf(R"([{"keyCode":6,"keyDown":true,"flags":0}])").mid(4),
         std::nullopt},
        {"prefix alone", QStringLiteral("seq:"), std::nullopt},
        {"not Base64", QStringLiteral("seq:!!!!"), std::nullopt},
        {"blank inside", QStringLiteral("seq:W3 t9XQ"), std::nullopt},
        {"followed by a shortcut", QStringLiteral("seq:zz;cmd+c"), std::nullopt},
        {"no prefix", QStringLiteral("cmd+c"), std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SP::decodeMacro(row.text), row.expected);
    }
}

TEST(MacroFormat, Descriptions)
{
    const QList<RecordedKeyStroke> commandC = {
        {55, true, 0x100000, 0},
        {8, true, 0x100000, 120},
        {8, false, 0x100000, 80},
        {55, false, 0, 1500},
    };
    EXPECT_EQ(SP::macroDescription(commandC),
              QStringLiteral("Ctrl 按下 → 120ms → Ctrl+C 按下 → 80ms → Ctrl+C 松开 → 1.5s → Ctrl 松开"));
    EXPECT_EQ(SP::macroDescription({}), QStringLiteral("宏未设置"));

    const struct {
        quint32 delay;
        const char *shown;
    } delays[] = {{999, "999ms → "}, {1000, "1.0s → "}, {9999, "10.0s → "}, {10000, "10s → "},
                  {0, ""}};
    for (const auto &d : delays) {
        SCOPED_TRACE(d.delay);
        const QList<RecordedKeyStroke> s = {{0, true, 0, 777}, {0, false, 0, d.delay}};
        EXPECT_EQ(SP::macroDescription(s),
                  QStringLiteral("A 按下 → ") + QString::fromUtf8(d.shown) + QStringLiteral("A 松开"));
    }

    const struct {
        quint16 key;
        bool down;
        quint64 flags;
        const char *shown;
    } strokes[] = {
        {114, true, 0x100000, "键码 114 按下"},
        {57, false, 0, "CapsLock 松开"},
        {63, true, 0, "Fn 按下"},
        {59, true, 0x40000, "Super 按下"},
        {105, true, 0x1E0000, "Ctrl+Super+Alt+Shift+键码 105 按下"},
        {36, false, 0x20000, "Shift+回车 松开"},
    };
    for (const auto &s : strokes) {
        SCOPED_TRACE(s.shown);
        EXPECT_EQ(SP::strokeDescription(s.key, s.down, s.flags), QString::fromUtf8(s.shown));
    }
    EXPECT_EQ(SP::modifierKeyLabel(49), QStringLiteral("空格"));
    EXPECT_EQ(SP::modifierSymbols(0), QString());
}
