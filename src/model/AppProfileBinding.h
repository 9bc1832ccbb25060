#pragma once
// Binds an application (by bundle identifier) to an application profile, whose
// configuration lives in a file named after the binding's id.
#include "model/JsonDecodeError.h"
#include "model/JsonTree.h"
#include "model/Result.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QJsonValue>
#include <QString>
#include <QUuid>

class AppProfileBinding
{
public:
    QUuid id;
    QString bundleIdentifier;
    QString displayName;
    bool configEnabled = true;

    bool operator==(const AppProfileBinding &) const = default;

    // Writes all four keys, "configEnabled" included.
    QJsonObject toJson() const;
    // "configEnabled" absent or null means enabled.
    static Result<AppProfileBinding, JsonDecodeError> fromJson(const QJsonValue &value);
    static Result<AppProfileBinding, JsonDecodeError> fromJsonNode(const JsonNode &value);
    static QJsonArray listToJson(const QList<AppProfileBinding> &bindings);
    // The file of the list: the bytes JsonFields::encode(listToJson(bindings)) gives, written
    // straight from the list (several times faster for thousands of profiles, whose list is
    // written at every switch of one of them).
    static QByteArray encodedList(const QList<AppProfileBinding> &bindings);
    static Result<QList<AppProfileBinding>, JsonDecodeError> listFromJson(const QJsonValue &value);
    static Result<QList<AppProfileBinding>, JsonDecodeError> listFromJsonNode(const JsonNode &value);

    // The keys that name the application of a profile ("id", "bundleIdentifier",
    // "displayName"), read from an object of this list or of the older "config.json".
    struct Identity
    {
        QUuid id;
        QString bundleIdentifier;
        QString displayName;
    };
    static Result<Identity, JsonDecodeError> identityFromJsonObject(const JsonNode &object);
};

Q_DECLARE_METATYPE(AppProfileBinding)
