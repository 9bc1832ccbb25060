#include "model/JsonFields.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>

namespace {

bool isHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

QString typeName(QJsonValue::Type t)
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

JsonDecodeError wrong(QLatin1String key, QJsonValue::Type expected)
{
    return JsonDecodeError::wrongType(QString(key), typeName(expected));
}

} // namespace

QString JsonFields::uuidText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> JsonFields::parseUUID(QStringView text)
{
    if (text.size() != 36)
        return std::nullopt;
    for (qsizetype i = 0; i < 36; ++i) {
        const QChar c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != QLatin1Char('-'))
                return std::nullopt;
        } else if (!isHexDigit(c)) {
            return std::nullopt;
        }
    }
    return QUuid::fromString(text);
}

QUuid JsonFields::newUUID()
{
    return QUuid::createUuid();
}

JsonFields::Decoded<QJsonObject> JsonFields::object(const QJsonValue &value)
{
    if (!value.isObject())
        return JsonDecodeError::wrongType(QString(), typeName(QJsonValue::Object));
    return value.toObject();
}

JsonFields::Decoded<QString> JsonFields::requiredString(const QJsonObject &o, QLatin1String key)
{
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull())
        return JsonDecodeError::missingKey(QString(key));
    if (!v.isString())
        return wrong(key, QJsonValue::String);
    return v.toString();
}

JsonFields::Decoded<std::optional<QString>> JsonFields::optionalString(const QJsonObject &o,
                                                                       QLatin1String key)
{
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull())
        return std::optional<QString>();
    if (!v.isString())
        return wrong(key, QJsonValue::String);
    return std::optional<QString>(v.toString());
}

JsonFields::Decoded<QUuid> JsonFields::requiredUUID(const QJsonObject &o, QLatin1String key)
{
    KV_TRY(text, requiredString(o, key));
    const auto id = parseUUID(text);
    if (!id)
        return JsonDecodeError::invalidValue(QString(key), text.left(64));
    return *id;
}

JsonFields::Decoded<bool> JsonFields::requiredBool(const QJsonObject &o, QLatin1String key)
{
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull())
        return JsonDecodeError::missingKey(QString(key));
    if (!v.isBool())
        return wrong(key, QJsonValue::Bool);
    return v.toBool();
}

JsonFields::Decoded<std::optional<bool>> JsonFields::optionalBool(const QJsonObject &o,
                                                                  QLatin1String key)
{
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull())
        return std::optional<bool>();
    if (!v.isBool())
        return wrong(key, QJsonValue::Bool);
    return std::optional<bool>(v.toBool());
}

JsonFields::Decoded<qint64> JsonFields::requiredInteger(const QJsonObject &o, QLatin1String key)
{
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull())
        return JsonDecodeError::missingKey(QString(key));
    if (!v.isDouble())
        return wrong(key, QJsonValue::Double);
    const double d = v.toDouble();
    constexpr double limit = 9007199254740992.0; // 2^53: every integer below is exact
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
        return wrong(key, QJsonValue::Array);
    return v.toArray();
}

JsonFields::Decoded<std::optional<QJsonArray>> JsonFields::optionalArray(const QJsonObject &o,
                                                                         QLatin1String key)
{
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull())
        return std::optional<QJsonArray>();
    if (!v.isArray())
        return wrong(key, QJsonValue::Array);
    return std::optional<QJsonArray>(v.toArray());
}

JsonFields::Decoded<std::optional<QByteArray>> JsonFields::optionalBase64(const QJsonObject &o,
                                                                          QLatin1String key)
{
    KV_TRY(text, optionalString(o, key));
    if (!text)
        return std::optional<QByteArray>();
    auto decoded = QByteArray::fromBase64Encoding(text->toLatin1(),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return JsonDecodeError::invalidValue(QString(key), QStringLiteral("Base64"));
    return std::optional<QByteArray>(*decoded);
}

JsonFields::Decoded<QList<std::optional<QUuid>>> JsonFields::slotList(const QJsonObject &o,
                                                                      QLatin1String key)
{
    KV_TRY(array, requiredArray(o, key));
    QList<std::optional<QUuid>> slotIDs;
    slotIDs.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QJsonValue v = array.at(i);
        if (v.isNull()) {
            slotIDs.append(std::nullopt);
            continue;
        }
        const QString where = QString(key) + QStringLiteral("[%1]").arg(i);
        if (!v.isString())
            return JsonDecodeError::wrongType(where, typeName(QJsonValue::String));
        const auto id = parseUUID(v.toString());
        if (!id)
            return JsonDecodeError::invalidValue(where, v.toString().left(64));
        slotIDs.append(*id);
    }
    return slotIDs;
}

QJsonArray JsonFields::encodeSlots(const QList<std::optional<QUuid>> &slotIDs)
{
    QJsonArray a;
    for (const auto &s : slotIDs)
        a.append(s ? QJsonValue(uuidText(*s)) : QJsonValue(QJsonValue::Null));
    return a;
}

JsonFields::Decoded<QJsonValue> JsonFields::parse(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return JsonDecodeError::invalidJSON(error.errorString());
    if (doc.isObject())
        return QJsonValue(doc.object());
    if (doc.isArray())
        return QJsonValue(doc.array());
    return JsonDecodeError::invalidJSON(QStringLiteral("empty document"));
}

QByteArray JsonFields::encode(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

QByteArray JsonFields::encode(const QJsonArray &array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}
