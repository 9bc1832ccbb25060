#pragma once
// The full local backup: one JSON file with everything the user configured (the global
// configuration, every application profile with its binding, the global sticky notes,
// the wake settings) plus a table of the file-system paths that some actions use, so
// that a backup brought to another machine can fill in a script's working folder.
#include "model/ActionItem.h"
#include "model/AppConfiguration.h"
#include "model/JsonDecodeError.h"
#include "model/KestavonBackupAppProfile.h"
#include "model/KestavonFullBackupError.h"
#include "model/Result.h"
#include "model/WheelWakeSettings.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

class KestavonFullBackup
{
public:
    qint64 version = 1;
    AppConfiguration defaultProfile;
    QList<KestavonBackupAppProfile> appProfiles;
    QList<ActionItem> globalStickyNotes;
    WheelWakeSettings wakeSettings;
    // Action id (upper-case UUID text) to the path the action uses.
    QMap<QString, QString> pathMetadata;

    KestavonFullBackup() = default;
    // Version 1 of the four parts, with the path table computed from them.
    KestavonFullBackup(const AppConfiguration &defaultProfile,
                       const QList<KestavonBackupAppProfile> &appProfiles,
                       const QList<ActionItem> &globalStickyNotes,
                       const WheelWakeSettings &wakeSettings);

    bool operator==(const KestavonFullBackup &) const = default;

    // The six keys, all written and all required when read.
    QJsonObject toJson() const;
    static Result<KestavonFullBackup, JsonDecodeError> fromJson(const QJsonValue &value);
    static Result<KestavonFullBackup, JsonDecodeError> fromJsonNode(const JsonNode &value);

    // The path table of the actions of the given parts.
    static QMap<QString, QString> computePathMetadata(const AppConfiguration &defaultProfile,
                                                      const QList<KestavonBackupAppProfile> &appProfiles,
                                                      const QList<ActionItem> &globalStickyNotes);

    // The backup as it is written back: bookmarks removed, empty script working folders
    // filled in from the path table. Everything else stays.
    static KestavonFullBackup restoringPaths(const KestavonFullBackup &backup);
    // The same for one list of actions, with the backup's path table.
    static QList<ActionItem> restoringPaths(QList<ActionItem> actions, const QMap<QString, QString> &pathMetadata);
    static ActionItem restoringAction(const ActionItem &action, const std::optional<QString> &tablePath);

    // Pretty-printed JSON with sorted keys.
    static QByteArray encodeJSON(const KestavonFullBackup &backup);
    // fileTooLarge for more bytes than a restore reads (maximumJSONFileBytes), invalidFormat
    // for anything that is not a backup (decoders' messages are dropped),
    // unsupportedVersion for a backup of another version. The backup command refuses to
    // write a backup past the size bound, with the same words.
    static Result<KestavonFullBackup, KestavonFullBackupError> decodeJSON(const QByteArray &bytes);

    // "kestavon-local-backup-" + yyyyMMdd-HHmmss in local time + ".json".
    static QString defaultFileName(const QDateTime &date);
};
