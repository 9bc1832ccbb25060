/*
 * Converts bindings between memory and JSON, singly or as a list. The readers that take a
 * QJsonValue pass it to JsonFields::decodeValue along with the matching JsonNode reader, and the
 * list reader hands the single reader on for its elements. Writing has two routes, a QJsonObject
 * tree and bytes put together by hand, and a change to the keys of one has to be made in the
 * other.
 */
#include "model/AppProfileBinding.h"

#include "model/JsonFields.h"

QJsonObject AppProfileBinding::toJson() const
{
    QJsonObject o;
    o.insert(QLatin1String("id"), JsonFields::uuidText(id));
    o.insert(QLatin1String("bundleIdentifier"), bundleIdentifier);
    o.insert(QLatin1String("displayName"), displayName);
    o.insert(QLatin1String("configEnabled"), configEnabled);
    return o;
}

Result<AppProfileBinding, JsonDecodeError> AppProfileBinding::fromJson(const QJsonValue &value)
{
    return JsonFields::decodeValue<AppProfileBinding>(value, &AppProfileBinding::fromJsonNode);
}

Result<AppProfileBinding, JsonDecodeError> AppProfileBinding::fromJsonNode(const JsonNode &value)
{
    KV_TRY(o, JsonFields::object(value));
    KV_TRY(identity, identityFromJsonObject(o));
    AppProfileBinding b;
    b.id = identity.id;
    b.bundleIdentifier = identity.bundleIdentifier;
    b.displayName = identity.displayName;
    KV_TRY(enabled, JsonFields::optionalBool(o, QLatin1String("configEnabled")));
    // An explicit false is kept: value_or fills in only for an empty optional.
    b.configEnabled = enabled.value_or(true);
    return b;
}

// Does not look at "configEnabled", so an object without that key, or with a malformed one, can
// still give its identity.
Result<AppProfileBinding::Identity, JsonDecodeError> AppProfileBinding::identityFromJsonObject(const JsonNode &o)
{
    Identity identity;
    KV_TRY(id, JsonFields::requiredUUID(o, QLatin1String("id")));
    identity.id = id;
    KV_TRY(bundle, JsonFields::requiredString(o, QLatin1String("bundleIdentifier")));
    identity.bundleIdentifier = bundle;
    KV_TRY(name, JsonFields::requiredString(o, QLatin1String("displayName")));
    identity.displayName = name;
    return identity;
}

QJsonArray AppProfileBinding::listToJson(const QList<AppProfileBinding> &bindings)
{
    QJsonArray a;
    for (const AppProfileBinding &b : bindings)
        a.append(b.toJson());
    return a;
}

QByteArray AppProfileBinding::encodedList(const QList<AppProfileBinding> &bindings)
{
    // Indented as QJsonDocument indents, the keys in the sorted order QJsonObject keeps.
    QByteArray out;
    // Four bytes for the opening and closing lines and a guess of 200 per binding, so two bindings
    // reserve 404. Longer names only make the array grow.
    out.reserve(4 + bindings.size() * 200);
    out.append("[\n");
    for (qsizetype i = 0; i < bindings.size(); ++i) {
        const AppProfileBinding &b = bindings.at(i);
        // The key order is fixed by these literals, so a new key has to be put in at its sorted
        // place by hand.
        out.append("    {\n        \"bundleIdentifier\": ");
        JsonFields::appendString(out, b.bundleIdentifier);
        out.append(",\n        \"configEnabled\": ");
        out.append(b.configEnabled ? "true" : "false");
        out.append(",\n        \"displayName\": ");
        JsonFields::appendString(out, b.displayName);
        out.append(",\n        \"id\": ");
        JsonFields::appendUUID(out, b.id);
        // JSON allows no comma after the last element: with two bindings, i = 0 gives 1 < 2 and a
        // comma, i = 1 gives 2 < 2 and none.
        out.append(i + 1 < bindings.size() ? "\n    },\n" : "\n    }\n");
    }
    out.append("]\n");
    return out;
}

Result<QList<AppProfileBinding>, JsonDecodeError> AppProfileBinding::listFromJson(const QJsonValue &value)
{
    return JsonFields::decodeValue<QList<AppProfileBinding>>(value, &AppProfileBinding::listFromJsonNode);
}

Result<QList<AppProfileBinding>, JsonDecodeError> AppProfileBinding::listFromJsonNode(const JsonNode &value)
{
    if (!value.isArray())
        return JsonDecodeError::wrongType(QString(), QStringLiteral("数组"));
    return JsonFields::list<AppProfileBinding>(value, &AppProfileBinding::fromJsonNode);
}
