/*
 * Compares JsonTree::parse with QJsonDocument over a table of tricky inputs, nested documents,
 * single-byte mutations and seeded random documents. For each input, check first compares the two
 * verdicts and then, if both readers accept, the values: toQt turns our tree into a QJsonValue,
 * alignedFeff evens out one known difference, and same walks both values and names the path to the
 * first mismatch. check reports by a text that is empty on success, so each test can print its own
 * input next to the failure. Texts that QJsonDocument would not give back are tested against
 * expected strings instead, and random documents are also compared with the values they were
 * written from.
 */
#include "model/JsonTree.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

// Our own reader of stored records is checked against QJsonDocument: whatever it
// accepts, QJsonDocument must accept too and read to the same values. Where it is
// stricter (it rejects a few things QJsonDocument lets through), it says so with an
// error; it never accepts garbage and never reads a value differently.
namespace {

// Recurses once per level, so the stack it needs follows the depth of the document; the parser's
// limit of 512 levels, checked in NestingDepth, keeps that bounded.
QJsonValue toQt(const JsonNode &n)
{
    switch (n.type()) {
    case JsonNode::Type::undefined: return QJsonValue(QJsonValue::Undefined);
    case JsonNode::Type::null: return QJsonValue(QJsonValue::Null);
    case JsonNode::Type::boolean: return QJsonValue(n.toBool());
    case JsonNode::Type::number: return QJsonValue(n.toDouble());
    case JsonNode::Type::string: return QJsonValue(n.toString());
    case JsonNode::Type::array: {
        QJsonArray a;
        for (qsizetype i = 0; i < n.size(); ++i)
            a.append(toQt(n.at(i)));
        return a;
    }
    case JsonNode::Type::object: {
        // Members in document order: a later duplicate replaces an earlier one, the
        // way the record decoders read them.
        QJsonObject o;
        for (qsizetype i = 0; i < n.size(); ++i) {
            // The lookup below takes a QLatin1String, so a miss counts only for keys whose UTF-8
            // and Latin-1 bytes are the same. The round trip tests that: "a" comes back as the
            // same byte, while "é" is two bytes in UTF-8 and one in Latin-1, so a miss for it is
            // not reported.
            const QByteArrayView key = n.keyAt(i);
            o.insert(n.keyStringAt(i), toQt(n.valueAt(i)));
            // The key lookup must find what the member walk finds (last one wins).
            if (n.value(QLatin1String(key.data(), key.size())).type() == JsonNode::Type::undefined
                && QString::fromUtf8(key.data(), key.size()).toLatin1() == key.toByteArray())
                ADD_FAILURE() << "member not found by its key";
        }
        return o;
    }
    }
    return {};
}

// QJsonObject itself keeps no U+FEFF at the start of a key (it holds keys as UTF-8
// and decodes them again), so keys are compared without it; no stored key has one.
QString keyWithoutFeff(QString key)
{
    // A loop, since a key may start with several: the table has a key of two U+FEFF, which becomes
    // the empty key here.
    while (key.startsWith(QChar(0xFEFF)))
        key.remove(0, 1);
    return key;
}

// Sorts the members by key, so that two objects with the same members are walked in the same
// order. Keys that differ only in leading U+FEFF fall together, and the one inserted last stays.
QMap<QString, QJsonValue> byKey(const QJsonObject &o)
{
    QMap<QString, QJsonValue> m;
    for (auto it = o.begin(); it != o.end(); ++it)
        m.insert(keyWithoutFeff(it.key()), it.value());
    return m;
}

// Exact comparison: strings by UTF-16 units, numbers by value (0 and -0 alike, since
// QJsonDocument reads "-0" as the integer 0), containers element by element.
bool same(const QJsonValue &a, const QJsonValue &b, QString &where)
{
    if (a.type() != b.type()) {
        where = QStringLiteral("type %1 vs %2").arg(int(a.type())).arg(int(b.type()));
        return false;
    }
    switch (a.type()) {
    case QJsonValue::Double:
        // The message prints 17 significant digits, enough to tell any two different doubles
        // apart; with fewer, a number and its neighbour could look the same.
        if (a.toDouble() == b.toDouble())
            return true;
        where = QStringLiteral("number %1 vs %2").arg(a.toDouble(), 0, 'g', 17).arg(b.toDouble(), 0, 'g', 17);
        return false;
    case QJsonValue::String:
        // The message shows UTF-8 bytes in hex because two strings may differ only in characters
        // that cannot be seen, such as U+FEFF, which appears as ef bb bf.
        if (a.toString() == b.toString())
            return true;
        where = QStringLiteral("string \"%1\" vs \"%2\"")
                    .arg(QString::fromLatin1(a.toString().toUtf8().toHex(' ')),
                         QString::fromLatin1(b.toString().toUtf8().toHex(' ')));
        return false;
    case QJsonValue::Bool:
        if (a.toBool() == b.toBool())
            return true;
        where = QStringLiteral("boolean");
        return false;
    case QJsonValue::Array: {
        const QJsonArray x = a.toArray(), y = b.toArray();
        if (x.size() != y.size()) {
            where = QStringLiteral("array size %1 vs %2").arg(x.size()).arg(y.size());
            return false;
        }
        // Each level puts its own step in front once the inner call has failed, so the path reads
        // from the outside in: 5 against 6 as the second element of member a gives ".a [1] number
        // 5 vs 6".
        for (qsizetype i = 0; i < x.size(); ++i)
            if (!same(x.at(i), y.at(i), where)) {
                where = QStringLiteral("[%1] ").arg(i) + where;
                return false;
            }
        return true;
    }
    case QJsonValue::Object: {
        // By key, not in QJsonObject's order (which depends on how a key is held).
        const QMap<QString, QJsonValue> x = byKey(a.toObject()), y = byKey(b.toObject());
        // Both lists are sorted, so they are equal exactly when the members have the same names.
        // After this check the lookup in y below finds every key of x.
        if (x.keys() != y.keys()) {
            where = QStringLiteral("keys %1 vs %2").arg(x.keys().join(','), y.keys().join(','));
            return false;
        }
        for (auto it = x.begin(); it != x.end(); ++it)
            if (!same(it.value(), y.value(it.key()), where)) {
                where = QStringLiteral(".%1 ").arg(it.key()) + where;
                return false;
            }
        return true;
    }
    // Null and undefined carry nothing beyond their type, which was compared at the top.
    default: return true;
    }
}

// QJsonDocument drops U+FEFF at the start of a string written without escapes (it
// takes it for a byte order mark); we keep the user's character. Where that is the only
// difference, our value is aligned to QJsonDocument's before comparing;
// KeepsLoneSurrogatesAndALeadingFeff checks that we keep it.
QJsonValue alignedFeff(const QJsonValue &ours, const QJsonValue &qt)
{
    const QChar feff(0xFEFF);
    switch (ours.type()) {
    case QJsonValue::String: {
        const QString s = ours.toString();
        // Takes off exactly one U+FEFF, so if ours starts with two, QJsonDocument's must still
        // start with one. The isString test matters for a string that is only U+FEFF: without it
        // the empty rest would equal the empty text toString gives for a non-string, and a wrong
        // type would be hidden. In all other cases our value stays as it is, for same to judge.
        return s.startsWith(feff) && qt.isString() && s.mid(1) == qt.toString() ? qt : ours;
    }
    case QJsonValue::Array: {
        // If the other side is no array or is shorter, at gives undefined past its end and our
        // element is kept. The result has as many elements as ours, so a difference in size still
        // reaches same.
        const QJsonArray a = ours.toArray(), b = qt.toArray();
        QJsonArray out;
        for (qsizetype i = 0; i < a.size(); ++i)
            out.append(alignedFeff(a.at(i), b.at(i)));
        return out;
    }
    case QJsonValue::Object: {
        const QJsonObject a = ours.toObject();
        const QMap<QString, QJsonValue> b = byKey(qt.toObject());
        QJsonObject out;
        // Our key goes into the result unchanged; only the lookup uses the stripped form, because
        // byKey has stored QJsonDocument's members that way.
        for (auto it = a.begin(); it != a.end(); ++it)
            out.insert(it.key(), alignedFeff(it.value(), b.value(keyWithoutFeff(it.key()))));
        return out;
    }
    default: return ours;
    }
}

// Called only once both readers have accepted the input, when the top level is either an object or
// an array.
QJsonValue qtRoot(const QJsonDocument &d)
{
    return d.isObject() ? QJsonValue(d.object()) : QJsonValue(d.array());
}

// Says how check judges an input that QJsonDocument accepts and we reject. The opposite case,
// where we accept what QJsonDocument rejects, is a failure with either value.
enum class Expect {
    same,       // both accept and read the same values, or both reject
    stricter,   // QJsonDocument accepts, we reject with an error
};

// Returns an empty text when the reader behaves as expected, else what went wrong.
std::string check(const QByteArray &json, Expect expect)
{
    // The verdicts come first, because a failed parse has no root to compare. Past the two blocks
    // below, both readers have accepted the text.
    const auto ours = JsonTree::parse(json);
    QJsonParseError qtError;
    const QJsonDocument qt = QJsonDocument::fromJson(json, &qtError);
    const bool qtOk = qtError.error == QJsonParseError::NoError;
    if (ours.ok() && !qtOk)
        return "accepted what QJsonDocument rejects (" + qtError.errorString().toStdString() + ")";
    if (!ours.ok()) {
        // Applies to every rejection, also where QJsonDocument agrees: malformed text has to be
        // reported as invalidJSON and not as another kind of decode error.
        if (ours.error().kind() != JsonDecodeError::Kind::invalidJSON)
            return "rejected with the wrong kind of error";
        // MutationsOfADocument recognises this outcome by its first words, "rejected what", and
        // lets it pass. A change of wording here has to be made there too.
        if (qtOk && expect == Expect::same)
            return "rejected what QJsonDocument accepts: " + ours.error().detail().toStdString();
        if (!qtOk && expect == Expect::stricter)
            return "QJsonDocument rejects it too (the table is out of date)";
        return {};
    }
    QString where;
    // Ours is the first argument, so in every message the value before "vs" is ours and the one
    // after it QJsonDocument's.
    if (!same(alignedFeff(toQt(ours.value()->root()), qtRoot(qt)), qtRoot(qt), where))
        return "reads differently: " + where.toStdString();
    return {};
}

// Makes an input readable in a failure message: the first 120 bytes, with everything outside
// printable ASCII as \x and two hex digits. A backslash in the input is copied as it is, so the
// text is for reading and cannot be turned back into the input without doubt.
std::string printable(const QByteArray &json)
{
    std::string s;
    for (char c : json.left(120)) {
        // Without this conversion a byte such as 0xff would be negative where char is signed, and
        // %02x would print it as ffffffff, too long for buf.
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7f) {
            s.push_back(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", u);
            s += buf;
        }
    }
    return s;
}

// Takes the length from the caller, because a QByteArray made from the pointer alone would end at
// the first NUL byte.
QByteArray bytes(const char *text, size_t length)
{
    return QByteArray(text, static_cast<qsizetype>(length));
}

} // namespace

TEST(JsonTreeDifferential, TrickyInputsReadLikeQJsonDocument)
{
    using E = Expect;
// A macro, so that sizeof sees the literal itself and counts NUL bytes inside it; the 1 taken off
// is the closing NUL. "[1\0]" gives 4 bytes this way, where strlen would give 2.
#define J(literal) bytes(literal, sizeof(literal) - 1)
    const struct {
        QByteArray json;
        Expect expect;
    } cases[] = {
        // Escapes
        {J(R"(["\"\\\/\b\f\n\r\t"])"), E::same},
        {J(R"(["\u0000\u001f\u007f\u0080\u07ff\u0800\uffff"])"), E::same},
        {J(R"(["\uD83D\uDE00", "\ud83d\ude00", "x\uD834\uDD1Ey"])"), E::same},
        {J(R"(["\u4E2D\u6587", "\u00E9"])"), E::same},
        {J(R"(["\uD800"])"), E::same},          // lone high surrogate
        {J(R"(["\uDC00"])"), E::same},          // lone low surrogate
        {J(R"(["\uD800x"])"), E::same},
        {J(R"(["\uD800\u0041"])"), E::same},    // high surrogate, then no low one
        {J(R"(["\uDE00\uD83D"])"), E::same},    // a pair the wrong way round
        {J(R"(["\uD83D\uD83D\uDE00"])"), E::same},
        {J(R"(["\uD83D\\uDE00"])"), E::same},
        {J(R"(["\uD83D"])"), E::same},
        {J(R"(["\u12"])"), E::same},
        {J(R"(["\u12G4"])"), E::same},
        {J(R"(["\u"])"), E::same},
        {J(R"(["\x41"])"), E::stricter},
        {J(R"(["\a"])"), E::stricter},
        {J(R"(["\'"])"), E::stricter},
        {J(R"(["\)"), E::same},
        {J("[\"\\\xc3\xa9\"]"), E::same},       // a backslash before a non-ASCII letter
        // Chinese, emoji and other UTF-8
        {J("{\"名称\": \"中文脚本 «ünïcødé» \xf0\x9f\x98\x80\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\"}"), E::same},
        {J("[\"\xef\xbf\xbf\xef\xbf\xbe\xf4\x8f\xbf\xbf\"]"), E::same}, // noncharacters, the last code point
        {J("[\"\xe2\x80\xa8\xe2\x80\xa9\"]"), E::same},                 // line/paragraph separators
        // Invalid UTF-8
        {J("[\"\xff\"]"), E::same},
        {J("[\"\x80\"]"), E::same},
        {J("[\"\xc3\"]"), E::same},
        {J("[\"\xc3(\"]"), E::same},
        {J("[\"\xc0\x80\"]"), E::same},             // overlong NUL
        {J("[\"\xe0\x80\xaf\"]"), E::same},         // overlong slash
        {J("[\"\xed\xa0\x80\"]"), E::same},         // a surrogate in UTF-8
        {J("[\"\xed\xbf\xbf\"]"), E::same},
        {J("[\"\xf4\x90\x80\x80\"]"), E::same},     // above U+10FFFF
        {J("[\"\xf5\x80\x80\x80\"]"), E::same},
        {J("[\"\xe4\xb8\"]"), E::same},             // truncated sequence before the quote
        {J("[\"\xf0\x9f\x98\"]"), E::same},
        {J("[\"ok\"]\xff"), E::same},
        {J("[\xff]"), E::same},
        // Control characters and NUL bytes
        {J("[\"a\x01\"]"), E::stricter},
        {J("[\"tab\there\"]"), E::stricter},
        {J("[\"new\nline\"]"), E::stricter},
        {J("[\"nul\0byte\"]"), E::stricter},
        {J("[\"\x7f\"]"), E::same},
        {J("{\"\xef\xbb\xbf\xef\xbb\xbf\": [\"\xef\xbb\xbf\xef\xbb\xbf\\\\\"]}"), E::same},
        {J("[1]\0"), E::same},
        {J("[1\0]"), E::same},
        {J("\0[1]"), E::same},
        {J("{\"a\0b\": 1}"), E::stricter},
        // Numbers
        {J("[-0, 0, -0.0, 0.0, 0e0, -0e-0]"), E::same},
        {J("[1e308, -1e308, 1.7976931348623157e308, 4.9e-324, 2.2250738585072014e-308]"), E::same},
        {J("[1e309]"), E::same},
        {J("[-1e309]"), E::same},
        {J("[1e-400]"), E::same},
        {J("[123456789012345678901234567890]"), E::same},
        {J("[9007199254740993, -9007199254740993, 9223372036854775807, -9223372036854775808]"), E::same},
        {J("[9223372036854775808, 18446744073709551616]"), E::same},
        {J("[0.1, 0.2, 0.30000000000000004, 3.141592653589793, 1E2, 1e+2, 1E-2]"), E::same},
        {J("[1.00000000000000011102230246251565404236316680908203125]"), E::same}, // halfway case
        {J("[01]"), E::same},
        {J("[-01]"), E::same},
        {J("[00]"), E::same},
        {J("[1.]"), E::stricter},
        {J("[.5]"), E::stricter},
        {J("[+1]"), E::same},
        {J("[-]"), E::same},
        {J("[1e]"), E::same},
        {J("[1e+]"), E::same},
        {J("[0x10]"), E::same},
        {J("[NaN]"), E::same},
        {J("[Infinity]"), E::same},
        {J("[-Infinity]"), E::same},
        {J("[1 2]"), E::same},
        {J("[1,,2]"), E::same},
        {J("[1_000]"), E::same},
        // Literals
        {J("[true, false, null]"), E::same},
        {J("[True]"), E::same},
        {J("[nul]"), E::same},
        {J("[truex]"), E::same},
        {J("[nulll]"), E::same},
        // Trailing garbage
        {J("{} x"), E::same},
        {J("{}}"), E::same},
        {J("[]]"), E::same},
        {J("{}{}"), E::same},
        {J("[] // comment"), E::same},
        {J("[1,]"), E::same},
        {J("{\"a\":1,}"), E::same},
        // Byte order mark and white space
        {J("\xef\xbb\xbf{\"a\": 1}"), E::same},
        {J("\xef\xbb\xbf\xef\xbb\xbf{}"), E::same},
        {J("\xef\xbb{}"), E::same},
        {J("{} \xef\xbb\xbf"), E::same},
        {J(" \t\r\n[ \t\r\n1 \t\r\n, \t\r\n{ \t\r\n\"a\" \t\r\n: \t\r\n2 \t\r\n} \t\r\n] \t\r\n"), E::same},
        {J("[\f1]"), E::same},
        {J("[\v1]"), E::same},
        {J("[\xc2\xa0" "1]"), E::same}, // no-break space
        {J("[\xe3\x80\x80" "1]"), E::same}, // ideographic space
        // Top level
        {J(""), E::same},
        {J(" "), E::same},
        {J("1"), E::same},
        {J("\"x\""), E::same},
        {J("null"), E::same},
        {J("true"), E::same},
        // Containers
        {J("{}"), E::same},
        {J("[]"), E::same},
        {J("[[], {}, [[]], {\"\": {}}]"), E::same},
        {J("{\"\": 1}"), E::same},
        {J("{\"a\": 1, \"a\": 2}"), E::same},
        {J("{\"a\": 1, \"b\": 0, \"a\": 2}"), E::same},
        {J("{\"a\": {\"x\": 1}, \"a\": [2]}"), E::same},
        {J("{\"a\": 1, \"\\u0061\": 2}"), E::same},
        {J("{1: 2}"), E::same},
        {J("{\"a\"}"), E::same},
        {J("{\"a\": }"), E::same},
        {J("{\"a\" 1}"), E::same},
        {J("{,}"), E::same},
        {J("[,]"), E::same},
        {J("['a']"), E::same},
        // Truncated documents
        {J("{"), E::same},
        {J("["), E::same},
        {J("{\"a\""), E::same},
        {J("{\"a\":"), E::same},
        {J("{\"a\": 1"), E::same},
        {J("{\"a\": 1,"), E::same},
        {J("[\"abc"), E::same},
        {J("[\"abc\\"), E::same},
        {J("[\"abc\\u00"), E::same},
        {J("[12"), E::same},
        {J("[1.5e"), E::same},
        {J("[tr"), E::same},
        {J("[{\"a\": [1, {\"b\": \"c\"}]"), E::same},
    };
#undef J
    // A failing entry does not end the loop, so one run shows every input that reads differently.
    for (const auto &c : cases) {
        const std::string failure = check(c.json, c.expect);
        EXPECT_TRUE(failure.empty()) << printable(c.json) << ": " << failure;
    }
}

// Texts that QJsonDocument itself would not give back exactly: we keep them as written.
TEST(JsonTreeDifferential, KeepsLoneSurrogatesAndALeadingFeff)
{
    // The x keeps the two surrogates of lone from forming a pair. The other text starts with two
    // U+FEFF, so the loss of just one is noticed as well.
    const QString lone = QString(QChar(0xD800)) + QLatin1Char('x') + QChar(0xDC00);
    const QString feff = QString(QChar(0xFEFF)) + QChar(0xFEFF) + QStringLiteral("中");
    const struct {
        QByteArray json;
        QString text;
    } cases[] = {
        {R"(["\ud800x\udc00"])", lone},
        {QJsonDocument(QJsonArray{lone}).toJson(), lone},
        {R"(["\uDBFF\uDBFF\uDFFF"])", QString(QChar(0xDBFF)) + QChar(0xDBFF) + QChar(0xDFFF)},
        {R"(["\u00e9\ud83d"])", QString(QChar(0xE9)) + QChar(0xD83D)},
        {QJsonDocument(QJsonArray{feff}).toJson(), feff},
        {"[\"\xef\xbb\xbf\"]", QString(QChar(0xFEFF))},
        {"[\"\xef\xbb\xbf\\n\"]", QString(QChar(0xFEFF)) + QLatin1Char('\n')},
        {"\xef\xbb\xbf[\"\xef\xbb\xbf\"]", QString(QChar(0xFEFF))},
    };
    // Each text is tried on two ways into a tree, parsed from JSON and built by fromValue, and has
    // to come out unchanged from both. The ASSERTs stand before value(), which is only read from a
    // result that is ok.
    for (const auto &c : cases) {
        const auto tree = JsonTree::parse(c.json);
        ASSERT_TRUE(tree.ok()) << printable(c.json);
        EXPECT_EQ(tree.value()->root().at(0).toString(), c.text) << printable(c.json);
        const auto fromValue = JsonTree::fromValue(QJsonArray{c.text});
        ASSERT_TRUE(fromValue.ok());
        EXPECT_EQ(fromValue.value()->root().at(0).toString(), c.text) << printable(c.json);
    }
}

TEST(JsonTreeDifferential, NestingDepth)
{
    // We stop at 512 levels (no stored record comes near); below that we read what
    // QJsonDocument reads.
    for (int depth : {1, 2, 100, 511, 512, 513, 1000, 1025, 5000}) {
        // Builds the same depth from arrays and from objects: depth 2 gives [[1]] or
        // {"k":{"k":1}}. The number in the middle does not count as a level, so 512 is the last
        // depth that must be accepted and 513 the first that must fail.
        for (bool objects : {false, true}) {
            QByteArray json;
            for (int i = 0; i < depth; ++i)
                json += objects ? "{\"k\":" : "[";
            json += "1";
            for (int i = 0; i < depth; ++i)
                json += objects ? "}" : "]";
            const auto ours = JsonTree::parse(json);
            EXPECT_EQ(ours.ok(), depth <= 512) << depth;
            // Deeper documents are not compared: QJsonDocument's own limit is higher, so at 513
            // levels Expect::same would report our rejection as a failure.
            if (depth <= 512) {
                EXPECT_EQ(check(json, Expect::same), "") << depth;
            }
        }
    }
}

// Every single-byte truncation, deletion and substitution of a small document that
// exercises every kind of token: whatever the reader accepts must read like
// QJsonDocument reads it.
TEST(JsonTreeDifferential, MutationsOfADocument)
{
    const QByteArray base = "{\"a\": [1, -2.5e3, 0, true, false, null, \"x\\u00e9\\ud83d\\ude00\\n\"], "
                            "\"\xe4\xb8\xad\": {\"k\": \"\xf0\x9f\x98\x80 \\\"q\\\" \\\\\"}, \"n\": 0.1}";
    // Quotes, brackets and separators change the structure, digits and letters change numbers,
    // literals and escapes, and the last three bytes break UTF-8 sequences.
    const char replacements[] = {'"', '\\', ',', ':', '[', ']', '{', '}', '0', '9', '-', '.', 'e',
                                 ' ', '\t', '\n', '\0', '\x01', 'u', 'D', 'x', '\x80', '\xc3', '\xff'};
    int accepted = 0;
    // Runs one step past the last byte, so that the final left(i) is the whole, unchanged
    // document. Deletion and substitution need a byte at i, hence the break in between.
    for (qsizetype i = 0; i <= base.size(); ++i) {
        const QByteArray truncated = base.left(i);
        // rfind with position 0 can match only at the very start, so this asks whether the text
        // begins with "rejected what". Such stricter rejections pass; any other failure is
        // reported.
        if (const std::string f = check(truncated, Expect::same); !f.empty() && f.rfind("rejected what", 0) != 0)
            ADD_FAILURE() << printable(truncated) << ": " << f;
        if (i == base.size())
            break;
        QByteArray removed = base;
        removed.remove(i, 1);
        if (const std::string f = check(removed, Expect::same); !f.empty() && f.rfind("rejected what", 0) != 0)
            ADD_FAILURE() << printable(removed) << ": " << f;
        for (char r : replacements) {
            QByteArray changed = base;
            changed[i] = r;
            const std::string f = check(changed, Expect::same);
            // An empty f can also mean that both readers rejected the text, so it is parsed again
            // to count only those whose values were really compared.
            if (f.empty() && JsonTree::parse(changed).ok())
                ++accepted;
            // Rejecting more than QJsonDocument is allowed here (raw control characters).
            if (!f.empty() && f.rfind("rejected what", 0) != 0)
                ADD_FAILURE() << printable(changed) << ": " << f;
        }
    }
    EXPECT_GT(accepted, 100); // the mutations do reach the value readers
}

namespace {

// Random documents: random trees of every value type, written out with random
// (valid) escaping and white space, so that the same values arrive in many spellings.
class Generator
{
public:
    explicit Generator(quint32 seed) : rng(seed) {}

    QJsonValue value(int depth)
    {
        // From depth 4 on only kinds 0 to 4 are drawn, which leaves out arrays and objects:
        // containers nest at most four deep and the recursion ends. Kinds 3 and 4 both give a
        // text, so strings come up twice as often as each other kind.
        const int kind = int(rng.bounded(depth > 3 ? 5 : 7));
        switch (kind) {
        case 0: return QJsonValue(QJsonValue::Null);
        case 1: return QJsonValue(rng.bounded(2) == 1);
        case 2: return QJsonValue(number());
        case 3:
        case 4: return QJsonValue(text());
        case 5: {
            QJsonArray a;
            const int n = int(rng.bounded(5));
            for (int i = 0; i < n; ++i)
                a.append(value(depth + 1));
            return a;
        }
        default: {
            QJsonObject o;
            // An upper limit for the members: text may return the same key twice, the empty one
            // for instance, and the later insert then replaces the earlier.
            const int n = int(rng.bounded(5));
            for (int i = 0; i < n; ++i)
                o.insert(text(), value(depth + 1));
            return o;
        }
        }
    }

    double number()
    {
        switch (rng.bounded(6)) {
        // The first shift clears the top bit, so the value fits a qint64 without turning negative.
        // The second, by 0 to 62 bits, spreads the results over all magnitudes; without it nearly
        // all would have 18 or 19 digits.
        case 0: return double(qint64(rng.generate64() >> 1) >> rng.bounded(63)) * (rng.bounded(2) ? 1 : -1);
        case 1: return double(int(rng.bounded(2001)) - 1000);
        // The exponent runs from -300 to 299 and the factor stays below 1, so the product is
        // always finite.
        case 2: return rng.generateDouble() * std::pow(10.0, int(rng.bounded(600)) - 300);
        case 3: {
            double d;
            // Random bits reach every exponent, the subnormal numbers too. Patterns that are
            // infinite or not a number are drawn again, since JSON cannot spell them.
            do {
                const quint64 bits = rng.generate64();
                std::memcpy(&d, &bits, sizeof d);
            } while (!std::isfinite(d));
            return d;
        }
        // Numbers with up to two decimals from -100 to 100: a draw of 12345 gives 2345 / 100 =
        // 23.45.
        case 4: return (int(rng.bounded(20001)) - 10000) / 100.0;
        default: return -rng.generateDouble();
        }
    }

    QString text()
    {
        // Besides the characters that need or allow an escape, the pool holds both sides of each
        // step in UTF-8 length: 0x7f and 0x80, 0x7ff and 0x800, 0xffff and 0x10000. From the last
        // one on, a character also takes two UTF-16 units.
        static const char32_t pool[] = {'a', 'Z', '0', ' ', '"', '\\', '/', '\b', '\f', '\n', '\r', '\t',
                                        0x01, 0x1f, 0x7f, 0x80, 0xe9, 0x7ff, 0x800, 0x4e2d, 0x6587,
                                        0xfeff, 0xfffd, 0xffff, 0x10000, 0x1f600, 0x10ffff, 0x2028};
        QString s;
        const int n = int(rng.bounded(12));
        for (int i = 0; i < n; ++i) {
            char32_t c = rng.bounded(3) == 0 ? char32_t(rng.bounded(0x110000))
                                             : pool[rng.bounded(int(std::size(pool)))];
            // A surrogate alone has no valid UTF-8 form, so writeString could not spell it raw.
            // KeepsLoneSurrogatesAndALeadingFeff covers those.
            if (c >= 0xd800 && c <= 0xdfff)
                c = 0x4e2d;
            s.append(QString::fromUcs4(&c, 1));
        }
        return s;
    }

    // Writes a value in JSON with random spelling choices.
    void write(const QJsonValue &v, QByteArray &out)
    {
        space(out);
        switch (v.type()) {
        case QJsonValue::Null: out += "null"; break;
        case QJsonValue::Bool: out += v.toBool() ? "true" : "false"; break;
        case QJsonValue::Double: {
            const double d = v.toDouble();
            // All three spellings must read back to the same double: the shortest that does so,
            // one with 18 significant digits, and QJsonDocument's own. The last is written as a
            // one-element array, and mid and chopped then take off the brackets: [1.5] becomes
            // 1.5.
            switch (rng.bounded(3)) {
            case 0: out += QByteArray::number(d, 'g', QLocale::FloatingPointShortest); break;
            case 1: out += QByteArray::number(d, 'e', 17); break;
            default: out += QJsonDocument(QJsonArray{d}).toJson(QJsonDocument::Compact).mid(1).chopped(1); break;
            }
            break;
        }
        case QJsonValue::String: writeString(v.toString(), out); break;
        case QJsonValue::Array: {
            out += '[';
            const QJsonArray a = v.toArray();
            for (qsizetype i = 0; i < a.size(); ++i) {
                if (i)
                    out += ',';
                write(a.at(i), out);
            }
            space(out);
            out += ']';
            break;
        }
        default: {
            out += '{';
            const QJsonObject o = v.toObject();
            bool first = true;
            for (auto it = o.begin(); it != o.end(); ++it) {
                if (!first)
                    out += ',';
                first = false;
                space(out);
                writeString(it.key(), out);
                space(out);
                out += ':';
                write(it.value(), out);
            }
            space(out);
            out += '}';
            break;
        }
        }
        space(out);
    }

private:
    void space(QByteArray &out)
    {
        // These four are all the white space JSON allows; a form feed, for one, would make the
        // document invalid.
        static const char kinds[] = {' ', '\t', '\n', '\r'};
        if (rng.bounded(3) != 0)
            return;
        // The upper bound is exclusive, so a run has 1 to 11 characters; two calls in three have
        // already returned without adding any.
        const int n = int(rng.bounded(1, 12));
        for (int i = 0; i < n; ++i)
            out += kinds[rng.bounded(4)];
    }

    void writeString(const QString &s, QByteArray &out)
    {
        out += '"';
        // toUcs4 joins each surrogate pair into one code point, so a character above 0xffff
        // arrives whole and is split again below if it is to be escaped.
        const QList<uint> units = s.toUcs4();
        for (uint c : units) {
            const bool mustEscape = c < 0x20 || c == '"' || c == '\\';
            const int choice = int(rng.bounded(4));
            if (c == '"' || c == '\\') {
                out += choice == 0 ? QByteArray(c == '"' ? "\\u0022" : "\\u005C") : QByteArray("\\") + char(c);
            } else if ((mustEscape || choice == 0) && c < 0x10000) {
                const QByteArray escape = QStringLiteral("\\u%1").arg(c, 4, 16, QLatin1Char('0')).toLatin1();
                out += rng.bounded(2) ? escape : escape.toUpper().replace("\\U", "\\u");
            } else if (choice == 0) {
                const uint v = c - 0x10000;
                out += QStringLiteral("\\u%1\\u%2")
                           .arg(0xd800 + (v >> 10), 4, 16, QLatin1Char('0'))
                           .arg(0xdc00 + (v & 0x3ff), 4, 16, QLatin1Char('0'))
                           .toUpper()
                           .replace(QLatin1String("\\U"), QLatin1String("\\u"))
                           .toLatin1();
            } else if (c == '/' && choice == 1) {
                out += "\\/";
            } else {
                const char32_t ch = c;
                out += QString::fromUcs4(&ch, 1).toUtf8();
            }
        }
        out += '"';
    }

    // Shared by building and writing, and each draw moves it on. One more or one fewer draw
    // anywhere changes everything that follows for the same seed.
    QRandomGenerator rng;
};

} // namespace

TEST(JsonTreeDifferential, RandomDocumentsReadLikeQJsonDocument)
{
    for (quint32 seed = 1; seed <= 1500; ++seed) {
        Generator g(seed);
        const QJsonValue v = g.value(0);
        // A QJsonDocument holds an array or an object, and only two of the seven kinds drawn at
        // depth 0 are that, so about two seeds in seven are used.
        if (!v.isArray() && !v.isObject())
            continue;
        QByteArray spelled;
        g.write(v, spelled);
        const QByteArray pretty = v.isObject() ? QJsonDocument(v.toObject()).toJson() : QJsonDocument(v.toArray()).toJson();
        // The same value is read in two spellings: our random one and the indented one
        // QJsonDocument writes.
        for (const QByteArray &json : {spelled, pretty}) {
            const std::string failure = check(json, Expect::same);
            ASSERT_EQ(failure, "") << "seed " << seed << ": " << printable(json);
            // check has only shown that the two readers agree. This compares with the generated
            // value itself and without alignedFeff, so a U+FEFF that we dropped from the start of
            // a string would show up here.
            const auto ours = JsonTree::parse(json);
            QString where;
            // And the values are those the document was written from.
            ASSERT_TRUE(same(toQt(ours.value()->root()), v, where)) << "seed " << seed << ": " << where.toStdString();
        }
    }
}
