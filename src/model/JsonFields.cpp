/*
 * Converts fields of parsed JSON into typed values or a JsonDecodeError, and writes values back as
 * JSON text. Most readers look up a key, check the JSON type and then convert, naming just that
 * key on failure so that enclosing decoders can extend the path. One set works on JsonNode, a
 * smaller one on Qt's JSON values. Output goes either through QJsonDocument in encode() or
 * straight into a byte buffer with appendString() and appendUUID(), whose bytes must match what
 * the slower route gives. No state is kept between calls.
 */
#include "model/JsonFields.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>

namespace {

// Type names as they appear in the user's error text. The switch has no default, so a compiler can
// warn when a new type lacks a name.
QString typeName(JsonNode::Type t)
{
    switch (t) {
    case JsonNode::Type::null: return QStringLiteral("null");
    case JsonNode::Type::boolean: return QStringLiteral("布尔值");
    case JsonNode::Type::number: return QStringLiteral("数字");
    case JsonNode::Type::string: return QStringLiteral("字符串");
    case JsonNode::Type::array: return QStringLiteral("数组");
    case JsonNode::Type::object: return QStringLiteral("对象");
    case JsonNode::Type::undefined: return QStringLiteral("无");
    }
    return QString();
}

JsonDecodeError wrong(QLatin1String key, JsonNode::Type expected)
{
    return JsonDecodeError::wrongType(QString(key), typeName(expected));
}

} // namespace

QString JsonFields::uuidText(const QUuid &id)
{
    // QUuid prints lower-case hex, so the stored upper-case form needs the conversion.
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> JsonFields::parseUUID(QStringView text)
{
    // The shape is checked by hand first because QUuid::fromString also takes other spellings,
    // such as text in braces.
    if (text.size() != 36)
        return std::nullopt;
    for (qsizetype i = 0; i < 36; ++i) {
        const QChar c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            // Hyphens must stand at 8, 13, 18 and 23, which splits the 36 characters into groups
            // of 8, 4, 4, 4 and 12.
            if (c != QLatin1Char('-'))
                return std::nullopt;
        } else if (c.unicode() > 0x7f || JsonTree::hexDigitValue(static_cast<char>(c.unicode())) < 0) {
            // The range test has to come before the narrowing to char: U+0141 cut to one byte
            // would be 0x41 and pass as the digit A.
            return std::nullopt;
        }
    }
    return QUuid::fromString(text);
}

// Parses directly from bytes, with no QString in between. It must accept the same texts as the
// QStringView overload.
std::optional<QUuid> JsonFields::parseUUID(QByteArrayView text)
{
    // The length test comes first, so the four index reads stay inside the view.
    if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-')
        return std::nullopt;
    const char *p = text.data();
    // Reads n hex digits starting at p[at]; -1 on a non-hex character.
    const auto hex = [p](int at, int n) -> qint64 {
        // The longest group is 12 digits, or 48 bits, so a valid value is never negative and -1
        // can only mean failure.
        qint64 v = 0;
        for (int i = 0; i < n; ++i) {
            const int d = JsonTree::hexDigitValue(p[at + i]);
            if (d < 0)
                return -1;
            v = (v << 4) | d;
        }
        return v;
    };
    // Offsets skip the hyphens: the groups start at 0, 9, 14, 19 and 24.
    const qint64 l = hex(0, 8), w1 = hex(9, 4), w2 = hex(14, 4), w3 = hex(19, 4), rest = hex(24, 12);
    if (l < 0 || w1 < 0 || w2 < 0 || w3 < 0 || rest < 0)
        return std::nullopt;
    // The last two groups are split into bytes, highest first: a fourth group of A1B2 gives 0xA1
    // and then 0xB2. The casts drop the higher bits.
    return QUuid(static_cast<uint>(l), static_cast<ushort>(w1), static_cast<ushort>(w2),
                 static_cast<uchar>(w3 >> 8), static_cast<uchar>(w3), static_cast<uchar>(rest >> 40),
                 static_cast<uchar>(rest >> 32), static_cast<uchar>(rest >> 24), static_cast<uchar>(rest >> 16),
                 static_cast<uchar>(rest >> 8), static_cast<uchar>(rest));
}

QUuid JsonFields::newUUID()
{
    return QUuid::createUuid();
}

JsonFields::Decoded<JsonNode> JsonFields::object(const JsonNode &value)
{
    // The value does not know its own key, so the path is left empty for the caller to fill in,
    // for example list() through atIndex().
    if (!value.isObject())
        return JsonDecodeError::wrongType(QString(), typeName(JsonNode::Type::object));
    return value;
}

JsonFields::Decoded<QString> JsonFields::requiredString(const JsonNode &o, QLatin1String key)
{
    const JsonNode v = o.value(key);
    // A key holding null counts as missing in the required readers, and as no value in the
    // optional ones.
    if (v.isUndefined() || v.isNull())
        return JsonDecodeError::missingKey(QString(key));
    if (!v.isString())
        return wrong(key, JsonNode::Type::string);
    return v.toString();
}

JsonFields::Decoded<std::optional<QString>> JsonFields::optionalString(const JsonNode &o,
                                                                       QLatin1String key)
{
    const JsonNode v = o.value(key);
    // Absence is a success with an empty optional; a present value of another type is still an
    // error.
    if (v.isUndefined() || v.isNull())
        return std::optional<QString>();
    if (!v.isString())
        return wrong(key, JsonNode::Type::string);
    return std::optional<QString>(v.toString());
}

JsonFields::Decoded<QUuid> JsonFields::requiredUUID(const JsonNode &o, QLatin1String key)
{
    const JsonNode v = o.value(key);
    if (v.isUndefined() || v.isNull())
        return JsonDecodeError::missingKey(QString(key));
    if (!v.isString())
        return wrong(key, JsonNode::Type::string);
    const auto id = parseUUID(v.utf8());
    // The offending text is cut to 64 characters so that a huge string cannot flood the message.
    // It is converted to QString only on this failure path.
    if (!id)
        return JsonDecodeError::invalidValue(QString(key), v.toString().left(64));
    return *id;
}

JsonFields::Decoded<bool> JsonFields::requiredBool(const JsonNode &o, QLatin1String key)
{
    const JsonNode v = o.value(key);
    if (v.isUndefined() || v.isNull())
        return JsonDecodeError::missingKey(QString(key));
    if (!v.isBool())
        return wrong(key, JsonNode::Type::boolean);
    return v.toBool();
}

JsonFields::Decoded<std::optional<bool>> JsonFields::optionalBool(const JsonNode &o,
                                                                  QLatin1String key)
{
    const JsonNode v = o.value(key);
    if (v.isUndefined() || v.isNull())
        return std::optional<bool>();
    if (!v.isBool())
        return wrong(key, JsonNode::Type::boolean);
    return std::optional<bool>(v.toBool());
}

JsonFields::Decoded<qint64> JsonFields::requiredInteger(const JsonNode &o, QLatin1String key)
{
    const JsonNode v = o.value(key);
    if (v.isUndefined() || v.isNull())
        return JsonDecodeError::missingKey(QString(key));
    if (!v.isDouble())
        return wrong(key, JsonNode::Type::number);
    const double d = v.toDouble();
    constexpr double limit = 9007199254740992.0; // 2^53: every integer below is exact
    // Rejects fractions and magnitudes above 2^53, while the limits themselves pass: 3.0 gives 3,
    // 1.5 fails. The range test must precede the cast, since converting a double that does not fit
    // qint64 is undefined.
    if (!std::isfinite(d) || std::trunc(d) != d || d > limit || d < -limit)
        return JsonDecodeError::invalidValue(QString(key), QString::number(d));
    return static_cast<qint64>(d);
}

JsonFields::Decoded<JsonNode> JsonFields::requiredArray(const JsonNode &o, QLatin1String key)
{
    const JsonNode v = o.value(key);
    if (v.isUndefined() || v.isNull())
        return JsonDecodeError::missingKey(QString(key));
    if (!v.isArray())
        return wrong(key, JsonNode::Type::array);
    return v;
}

JsonFields::Decoded<std::optional<JsonNode>> JsonFields::optionalArray(const JsonNode &o,
                                                                         QLatin1String key)
{
    const JsonNode v = o.value(key);
    if (v.isUndefined() || v.isNull())
        return std::optional<JsonNode>();
    if (!v.isArray())
        return wrong(key, JsonNode::Type::array);
    return std::optional<JsonNode>(v);
}

JsonFields::Decoded<std::optional<QByteArray>> JsonFields::optionalBase64(const JsonNode &o,
                                                                          QLatin1String key)
{
    KV_TRY(text, optionalString(o, key));
    if (!text)
        return std::optional<QByteArray>();
    // Without the abort option Qt skips invalid characters, and damaged text would decode to wrong
    // bytes. An empty string yields a present, empty array, unlike an absent key.
    auto decoded = QByteArray::fromBase64Encoding(text->toLatin1(),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return JsonDecodeError::invalidValue(QString(key), QStringLiteral("Base64"));
    return std::optional<QByteArray>(*decoded);
}

JsonFields::Decoded<QList<std::optional<QUuid>>> JsonFields::slotList(const JsonNode &o,
                                                                      QLatin1String key)
{
    KV_TRY(array, requiredArray(o, key));
    QList<std::optional<QUuid>> slotIDs;
    slotIDs.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        const JsonNode v = array.at(i);
        // A null element is kept as an empty slot, because an entry's position in the result must
        // equal its position in the array. Repeated UUIDs are kept too.
        if (v.isNull()) {
            slotIDs.append(std::nullopt);
            continue;
        }
        // Builds the element's path, such as "key[2]", and runs only when an error is returned.
        const auto where = [key, i] { return QString(key) + QStringLiteral("[%1]").arg(i); };
        if (!v.isString())
            return JsonDecodeError::wrongType(where(), typeName(JsonNode::Type::string));
        const auto id = parseUUID(v.utf8());
        if (!id)
            return JsonDecodeError::invalidValue(where(), v.toString().left(64));
        slotIDs.append(*id);
    }
    return slotIDs;
}

QJsonArray JsonFields::encodeSlots(const QList<std::optional<QUuid>> &slotIDs)
{
    QJsonArray a;
    // Empty slots are written as explicit nulls, so slotList() reads back the same length and
    // order.
    for (const auto &s : slotIDs)
        a.append(s ? QJsonValue(uuidText(*s)) : QJsonValue(QJsonValue::Null));
    return a;
}

QByteArray JsonFields::encode(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

QByteArray JsonFields::encode(const QJsonArray &array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

void JsonFields::appendString(QByteArray &out, QStringView text)
{
    // Written through a pointer into room made first: at most six bytes per UTF-16 unit
    // (a \u escape) and the quotes.
    static constexpr char hex[] = "0123456789abcdef";
    const qsizetype start = out.size();
    // The output pointer below stays valid only while the array is not resized again, so this must
    // cover the worst case. For "a" plus a newline, appended to an empty array, 14 bytes are
    // reserved and 5 used.
    out.resize(start + 2 + 6 * text.size());
    char *o = out.data() + start;
    const auto escapeUnit = [&o](char16_t u) {
        *o++ = '\\';
        *o++ = 'u';
        *o++ = hex[(u >> 12) & 0xf];
        *o++ = hex[(u >> 8) & 0xf];
        *o++ = hex[(u >> 4) & 0xf];
        *o++ = hex[u & 0xf];
    };
    *o++ = '"';
    const char16_t *p = text.utf16();
    const char16_t *const end = p + text.size();
    while (p != end) {
        const char16_t u = *p++;
        // Units are sorted by encoded length: one byte below 0x80, two below 0x800, three for the
        // rest outside the surrogates. U+00E9 becomes C3 A9.
        if (u < 0x80) {
            // Printable ASCII is copied as is; only the quote, the backslash and control
            // characters below 0x20 need escaping.
            if (u >= 0x20 && u != '"' && u != '\\') {
                *o++ = char(u);
                continue;
            }
            *o++ = '\\';
            switch (u) {
            case '"': *o++ = '"'; break;
            case '\\': *o++ = '\\'; break;
            case '\b': *o++ = 'b'; break;
            case '\f': *o++ = 'f'; break;
            case '\n': *o++ = 'n'; break;
            case '\r': *o++ = 'r'; break;
            case '\t': *o++ = 't'; break;
            default:
                --o;
                escapeUnit(u);
                break;
            }
        } else if (u < 0x800) {
            *o++ = char(0xc0 | (u >> 6));
            *o++ = char(0x80 | (u & 0x3f));
        } else if (!QChar::isSurrogate(u)) {
            *o++ = char(0xe0 | (u >> 12));
            *o++ = char(0x80 | ((u >> 6) & 0x3f));
            *o++ = char(0x80 | (u & 0x3f));
        } else if (QChar::isHighSurrogate(u) && p != end && QChar::isLowSurrogate(*p)) {
            // Joins both halves and consumes the low one, so the pair D83D DE00 becomes U+1F600,
            // written as F0 9F 98 80. The end test above keeps a high surrogate in last place from
            // reading past the text.
            const char32_t c = QChar::surrogateToUcs4(u, *p++);
            *o++ = char(0xf0 | (c >> 18));
            *o++ = char(0x80 | ((c >> 12) & 0x3f));
            *o++ = char(0x80 | ((c >> 6) & 0x3f));
            *o++ = char(0x80 | (c & 0x3f));
        } else {
            escapeUnit(u); // a lone surrogate has no UTF-8 form
        }
    }
    *o++ = '"';
    // Trims the unused reserve, leaving the closing quote as the last byte.
    out.resize(o - out.constData());
}

void JsonFields::appendUUID(QByteArray &out, const QUuid &id)
{
    // 8-4-4-4-12 upper-case hex digits in quotes, as uuidText() gives them.
    static constexpr char hex[] = "0123456789ABCDEF";
    const qsizetype start = out.size();
    // 36 characters plus two quotes. The length is exact and every byte is written below, so no
    // trimming follows.
    out.resize(start + 38);
    char *o = out.data() + start;
    const auto digits = [&o](quint64 value, int count) {
        // Emits the highest digit first and keeps leading zeros: for 8 digits the shift runs from
        // 28 down to 0.
        for (int shift = 4 * (count - 1); shift >= 0; shift -= 4)
            *o++ = hex[(value >> shift) & 0xf];
    };
    *o++ = '"';
    digits(id.data1, 8);
    *o++ = '-';
    digits(id.data2, 4);
    *o++ = '-';
    digits(id.data3, 4);
    *o++ = '-';
    // The fourth group is the first two bytes of data4 taken as one number; the other six bytes
    // form the last 12 digits.
    digits(quint64(id.data4[0]) << 8 | id.data4[1], 4);
    *o++ = '-';
    for (int i = 2; i < 8; ++i)
        digits(id.data4[i], 2);
    *o = '"';
}

// ---- The same readers over QJsonObject, for records read from QJsonValue trees ----

namespace {

// Must use the same words as typeName(), so that an error reads alike whichever tree the record
// came from.
QString qtTypeName(QJsonValue::Type t)
{
    switch (t) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return QStringLiteral("布尔值");
    case QJsonValue::Double: return QStringLiteral("数字");
    case QJsonValue::String: return QStringLiteral("字符串");
    case QJsonValue::Array: return QStringLiteral("数组");
    case QJsonValue::Object: return QStringLiteral("对象");
    case QJsonValue::Undefined: return QStringLiteral("无");
    }
    return QString();
}

JsonDecodeError qtWrong(QLatin1String key, QJsonValue::Type expected)
{
    return JsonDecodeError::wrongType(QString(key), qtTypeName(expected));
}

} // namespace

JsonFields::Decoded<QJsonObject> JsonFields::object(const QJsonValue &value)
{
    if (!value.isObject())
        return JsonDecodeError::wrongType(QString(), qtTypeName(QJsonValue::Object));
    return value.toObject();
}






JsonFields::Decoded<qint64> JsonFields::requiredInteger(const QJsonObject &o, QLatin1String key)
{
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull())
        return JsonDecodeError::missingKey(QString(key));
    if (!v.isDouble())
        return qtWrong(key, QJsonValue::Double);
    const double d = v.toDouble();
    constexpr double limit = 9007199254740992.0; // 2^53: every integer below is exact
    // Same rule as the JsonNode overload; change both together, or the two trees would accept
    // different numbers.
    if (!std::isfinite(d) || std::trunc(d) != d || d > limit || d < -limit)
        return JsonDecodeError::invalidValue(QString(key), QString::number(d));
    return static_cast<qint64>(d);
}

JsonFields::Decoded<QJsonArray> JsonFields::requiredArray(const QJsonObject &o, QLatin1String key)
{
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull())
        return JsonDecodeError::missingKey(QString(key));
    if (!v.isArray())
        return qtWrong(key, QJsonValue::Array);
    return v.toArray();
}




JsonFields::Decoded<QJsonValue> JsonFields::parse(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    // Qt's parse error text becomes the detail. The byte offset in error.offset is not passed on.
    if (error.error != QJsonParseError::NoError)
        return JsonDecodeError::invalidJSON(error.errorString());
    if (doc.isObject())
        return QJsonValue(doc.object());
    if (doc.isArray())
        return QJsonValue(doc.array());
    // Callers can rely on a successful result being an object or an array; anything else ends
    // here.
    return JsonDecodeError::invalidJSON(QStringLiteral("empty document"));
}

