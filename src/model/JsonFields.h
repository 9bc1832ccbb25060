#pragma once
// Reading and writing the fields of stored JSON records: strict types, absent vs null,
// UUIDs as 36-character upper-case text, pretty-printed documents with sorted keys.
#include "model/JsonDecodeError.h"
#include "model/JsonTree.h"
#include "model/Result.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

class JsonFields
{
public:
    template <typename T>
    using Decoded = Result<T, JsonDecodeError>;

    // UUID text as stored: 36 characters, upper case, no braces.
    static QString uuidText(const QUuid &id);
    // Strict: exactly 8-4-4-4-12 hex digits (either case), nothing else.
    static std::optional<QUuid> parseUUID(QStringView text);
    static std::optional<QUuid> parseUUID(QByteArrayView utf8);
    static QUuid newUUID();

    // A JSON value that must be an object.
    static Decoded<JsonNode> object(const JsonNode &value);

    static Decoded<QString> requiredString(const JsonNode &o, QLatin1String key);
    static Decoded<std::optional<QString>> optionalString(const JsonNode &o, QLatin1String key);
    static Decoded<QUuid> requiredUUID(const JsonNode &o, QLatin1String key);
    static Decoded<bool> requiredBool(const JsonNode &o, QLatin1String key);
    static Decoded<std::optional<bool>> optionalBool(const JsonNode &o, QLatin1String key);
    // A JSON number with an integral value in the range of a signed 64-bit integer
    // that a double holds exactly.
    static Decoded<qint64> requiredInteger(const JsonNode &o, QLatin1String key);
    static Decoded<JsonNode> requiredArray(const JsonNode &o, QLatin1String key);
    // Absent or null give no array.
    static Decoded<std::optional<JsonNode>> optionalArray(const JsonNode &o, QLatin1String key);
    static Decoded<std::optional<QByteArray>> optionalBase64(const JsonNode &o, QLatin1String key);

    // A list of slotIDs: UUID text or null for an empty slot.
    static Decoded<QList<std::optional<QUuid>>> slotList(const JsonNode &o, QLatin1String key);
    static QJsonArray encodeSlots(const QList<std::optional<QUuid>> &slotIDs);

    // Decodes every element of an array with the element decoder; the first failure
    // fails the whole list, its path naming the element.
    // Works on stored-record nodes and on QJsonArray alike.
    template <typename T, typename Array, typename Decode>
    static Decoded<QList<T>> list(const Array &array, const Decode &decode)
    {
        QList<T> out;
        out.reserve(array.size());
        for (qsizetype i = 0; i < array.size(); ++i) {
            auto r = decode(array.at(i));
            if (!r.ok())
                return r.error().atIndex(i);
            out.append(std::move(r).value());
        }
        return out;
    }

    // Parses bytes as a JSON document (object or array) and decodes its root.
    template <typename T>
    static Decoded<T> decodeDocument(const QByteArray &bytes,
                                     const std::function<Decoded<T>(const JsonNode &)> &decode)
    {
        auto tree = JsonTree::parse(bytes);
        if (!tree.ok())
            return tree.error();
        return decode(tree.value()->root());
    }
    // Decodes a value held as QJsonValue with a decoder of stored records.
    template <typename T>
    static Decoded<T> decodeValue(const QJsonValue &value,
                                  const std::function<Decoded<T>(const JsonNode &)> &decode)
    {
        auto tree = JsonTree::fromValue(value);
        if (!tree.ok())
            return tree.error();
        return decode(tree.value()->root());
    }
    // Pretty-printed with sorted keys (QJsonObject keeps keys sorted).
    static QByteArray encode(const QJsonObject &object);
    static QByteArray encode(const QJsonArray &array);
    // Appends the text as a JSON string, quotes included, byte for byte as encode() writes
    // a string: UTF-8, with \" \\ \b \f \n \r \t, \u00xx for the other control
    // characters and \uxxxx (lower-case hex) for a lone surrogate. For writers that put a
    // simple document together themselves.
    static void appendString(QByteArray &out, QStringView text);
    // Appends the UUID as uuidText() gives it, in quotes.
    static void appendUUID(QByteArray &out, const QUuid &id);

    // ---- The few readers the backup file needs over QJsonValue trees ----
    static Decoded<QJsonObject> object(const QJsonValue &value);
    static Decoded<qint64> requiredInteger(const QJsonObject &o, QLatin1String key);
    static Decoded<QJsonArray> requiredArray(const QJsonObject &o, QLatin1String key);
    // Parses bytes as a QJsonDocument (object or array).
    static Decoded<QJsonValue> parse(const QByteArray &bytes);
};
