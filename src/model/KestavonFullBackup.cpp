/*
 * Gathers the whole configuration into one backup, writes it as JSON and reads it back. Building a
 * backup from live data also derives a table from action ids to file paths, which is saved beside
 * the actions. decodeJSON() checks the size, parses the bytes into a JsonTree, decodes the members
 * and accepts version 1 only. It does not apply the path table: restoringPaths() is a separate
 * step that returns an adjusted copy.
 */
#include "model/KestavonFullBackup.h"

#include "model/JsonFields.h"
#include "model/JsonFileLimits.h"
#include "model/JsonTree.h"
#include "model/ParallelWork.h"

#include <QJsonArray>

#include <vector>

// The path table is a snapshot of the arguments, and a later change to the actions of this object
// does not update it. Version 1 is the value that decodeJSON() asks for.
KestavonFullBackup::KestavonFullBackup(const AppConfiguration &defaultProfile_,
                                       const QList<KestavonBackupAppProfile> &appProfiles_,
                                       const QList<ActionItem> &globalStickyNotes_,
                                       const WheelWakeSettings &wakeSettings_)
    : version(1)
    , defaultProfile(defaultProfile_)
    , appProfiles(appProfiles_)
    , globalStickyNotes(globalStickyNotes_)
    , wakeSettings(wakeSettings_)
    , pathMetadata(computePathMetadata(defaultProfile_, appProfiles_, globalStickyNotes_))
{
}

QMap<QString, QString> KestavonFullBackup::computePathMetadata(const AppConfiguration &defaultProfile,
                                                               const QList<KestavonBackupAppProfile> &appProfiles,
                                                               const QList<ActionItem> &globalStickyNotes)
{
    QMap<QString, QString> table;
    // Records at most one path for an action, under the text form of its id. Blank paths are left
    // out, so an entry in the table always holds something usable.
    auto visit = [&table](const ActionItem &a) {
        if (a.type == ActionType::openApp) {
            const QuickOpenTarget target = a.effectiveOpenTarget();
            // Other targets of an openApp action are skipped, as only for a folder or a file is
            // the content recorded as a path.
            if (target != QuickOpenTarget::folder && target != QuickOpenTarget::file)
                return;
            const QString path = a.content.value_or(QString()).trimmed();
            if (!path.isEmpty())
                table.insert(JsonFields::uuidText(a.id), path);
        } else if (a.type == ActionType::shellScript) {
            const QString path = a.securityScopedPath.value_or(QString()).trimmed();
            if (!path.isEmpty())
                table.insert(JsonFields::uuidText(a.id), path);
        }
    };
    // The order matters if an id occurs twice: insert() replaces, so a sticky note wins over an
    // application profile, and that over the default profile.
    for (const ActionItem &a : defaultProfile.actions)
        visit(a);
    for (const KestavonBackupAppProfile &entry : appProfiles) {
        for (const ActionItem &a : entry.profile.actions)
            visit(a);
    }
    for (const ActionItem &a : globalStickyNotes)
        visit(a);
    return table;
}

QJsonObject KestavonFullBackup::toJson() const
{
    QJsonObject o;
    o.insert(QLatin1String("version"), version);
    o.insert(QLatin1String("defaultProfile"), defaultProfile.toJson());
    QJsonArray profiles;
    for (const KestavonBackupAppProfile &entry : appProfiles)
        profiles.append(entry.toJson());
    o.insert(QLatin1String("appProfiles"), profiles);
    o.insert(QLatin1String("globalStickyNotes"), ActionItem::listToJson(globalStickyNotes));
    o.insert(QLatin1String("wakeSettings"), wakeSettings.toJson());
    QJsonObject paths;
    for (auto it = pathMetadata.constBegin(); it != pathMetadata.constEnd(); ++it)
        paths.insert(it.key(), it.value());
    o.insert(QLatin1String("pathMetadata"), paths);
    return o;
}

Result<KestavonFullBackup, JsonDecodeError> KestavonFullBackup::fromJson(const QJsonValue &value)
{
    return JsonFields::decodeValue<KestavonFullBackup>(value, &KestavonFullBackup::fromJsonNode);
}

Result<KestavonFullBackup, JsonDecodeError> KestavonFullBackup::fromJsonNode(const JsonNode &value)
{
    KV_TRY(o, JsonFields::object(value));
    // All six keys are checked before any is decoded, so an absent or null one is reported ahead
    // of errors inside the others.
    for (const char *key : {"version", "defaultProfile", "appProfiles", "globalStickyNotes", "wakeSettings",
                            "pathMetadata"}) {
        const JsonNode v = o.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return JsonDecodeError::missingKey(QString::fromLatin1(key));
    }
    KestavonFullBackup backup;
    // Any integer is accepted here; decodeJSON() decides whether the version is supported.
    KV_TRY(version, JsonFields::requiredInteger(o, QLatin1String("version")));
    backup.version = version;

    auto defaultProfile = AppConfiguration::fromJsonNode(o.value(QLatin1String("defaultProfile")));
    if (!defaultProfile.ok())
        return defaultProfile.error().inside(QStringLiteral("defaultProfile"));
    backup.defaultProfile = std::move(defaultProfile).value();

    // Thousands of profiles: decoded side by side (the tree is only read). The first
    // failure in the array's order fails the whole.
    KV_TRY(profileArray, JsonFields::requiredArray(o, QLatin1String("appProfiles")));
    const qsizetype profileCount = profileArray.size();
    // One slot for each profile, allocated up front, so the vector never grows while the ranges
    // write to it and each index has its own place. The optional stands for a slot not yet filled.
    std::vector<std::optional<Result<KestavonBackupAppProfile, JsonDecodeError>>> profiles(profileCount);
    ParallelWork::forRanges(profileCount, [&profiles, &profileArray](qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end; ++i)
            profiles[i] = KestavonBackupAppProfile::fromJsonNode(profileArray.at(i));
    });
    backup.appProfiles.reserve(profileCount);
    // Reads every slot without asking whether it is filled, so forRanges() must have covered all
    // indexes and finished by now. Going through them in order makes the reported error
    // independent of which range failed first.
    for (qsizetype i = 0; i < profileCount; ++i) {
        if (!profiles[i]->ok())
            return profiles[i]->error().atIndex(i).inside(QStringLiteral("appProfiles"));
        backup.appProfiles.append(std::move(*profiles[i]).value());
    }

    auto notes = ActionItem::listFromJsonNode(o.value(QLatin1String("globalStickyNotes")));
    if (!notes.ok())
        return notes.error().inside(QStringLiteral("globalStickyNotes"));
    backup.globalStickyNotes = std::move(notes).value();

    auto wake = WheelWakeSettings::fromJsonNode(o.value(QLatin1String("wakeSettings")));
    if (!wake.ok())
        return wake.error().inside(QStringLiteral("wakeSettings"));
    backup.wakeSettings = std::move(wake).value();

    const JsonNode paths = o.value(QLatin1String("pathMetadata"));
    if (!paths.isObject())
        return JsonDecodeError::wrongType(QStringLiteral("pathMetadata"), QStringLiteral("object"));
    // Members are taken in document order and insert() replaces, so the last of several equal keys
    // counts, as in JsonNode::value(). The keys are not checked against the actions: an entry that
    // matches no id is simply never looked up.
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const JsonNode path = paths.valueAt(i);
        if (!path.isString())
            return JsonDecodeError::wrongType(QStringLiteral("pathMetadata.") + paths.keyStringAt(i),
                                              QStringLiteral("string"));
        backup.pathMetadata.insert(paths.keyStringAt(i), path.toString());
    }
    return backup;
}

ActionItem KestavonFullBackup::restoringAction(const ActionItem &action, const std::optional<QString> &tablePath)
{
    ActionItem restored = action;
    // Cleared for every type of action, whether or not a path is found for it.
    restored.securityScopedBookmark.reset();
    if (restored.type == ActionType::shellScript) {
        // The action's own path takes precedence, and the table only fills a gap. A path of blanks
        // alone counts as a gap. Actions of other types keep their fields, since an openApp path
        // is already in the action's content.
        const bool hasOwnPath = !restored.securityScopedPath.value_or(QString()).trimmed().isEmpty();
        if (!hasOwnPath && tablePath && !tablePath->isEmpty())
            restored.securityScopedPath = *tablePath;
    }
    return restored;
}

QList<ActionItem> KestavonFullBackup::restoringPaths(QList<ActionItem> actions, const QMap<QString, QString> &pathMetadata)
{
    for (ActionItem &a : actions) {
        // The key must be made by the same uuidText() as in computePathMetadata(), or no entry
        // would match.
        const auto it = pathMetadata.constFind(JsonFields::uuidText(a.id));
        a = restoringAction(a, it != pathMetadata.constEnd() ? std::optional<QString>(it.value()) : std::nullopt);
    }
    return actions;
}

KestavonFullBackup KestavonFullBackup::restoringPaths(const KestavonFullBackup &backup)
{
    // Works on a copy, so the backup passed in stays as it was. The version and the path table are
    // carried over unchanged.
    KestavonFullBackup restored = backup;
    restored.defaultProfile.actions = restoringPaths(restored.defaultProfile.actions, backup.pathMetadata);
    for (KestavonBackupAppProfile &entry : restored.appProfiles)
        entry.profile.actions = restoringPaths(entry.profile.actions, backup.pathMetadata);
    restored.globalStickyNotes = restoringPaths(restored.globalStickyNotes, backup.pathMetadata);
    return restored;
}

QByteArray KestavonFullBackup::encodeJSON(const KestavonFullBackup &backup)
{
    return JsonFields::encode(backup.toJson());
}

Result<KestavonFullBackup, KestavonFullBackupError> KestavonFullBackup::decodeJSON(const QByteArray &bytes)
{
    // Tested before parsing, so an oversized input costs no tree. Exactly 64 MiB, 67,108,864
    // bytes, is still accepted.
    if (bytes.size() > maximumJSONFileBytes)
        return KestavonFullBackupError::fileTooLarge();
    const auto tree = JsonTree::parse(bytes);
    if (!tree.ok())
        return KestavonFullBackupError::invalidFormat();
    // The nodes hold bare pointers into the tree, so it has to stay in scope until decoding is
    // done. The detailed JSON error is dropped here, and callers see only that the format is
    // invalid.
    auto backup = fromJsonNode(tree.value()->root());
    if (!backup.ok())
        return KestavonFullBackupError::invalidFormat();
    // Compared after decoding, so a file with another version gets this answer only if its members
    // could be read; otherwise it counts as an invalid format.
    if (backup.value().version != 1)
        return KestavonFullBackupError::unsupportedVersion(backup.value().version);
    return std::move(backup).value();
}

// The stamp runs from year to second, so names sort by local time. Two backups within the same
// second get the same name, and a caller that needs both must tell them apart itself.
QString KestavonFullBackup::defaultFileName(const QDateTime &date)
{
    // Western digits and the Gregorian calendar whatever the user's locale.
    const QString stamp = date.toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    return QStringLiteral("kestavon-local-backup-") + stamp + QStringLiteral(".json");
}
