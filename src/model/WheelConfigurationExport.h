#pragma once
// A shareable preset file: one wheel (main ring and folders) with the actions it needs.
// Only safe kinds travel in it (keyboard shortcuts and macros, texts, monitors); actions
// that open things, run scripts or Apple Shortcuts, and sticky notes are never written
// and are dropped when a file holds them.
#include "model/ActionItem.h"
#include "model/ActionType.h"
#include "model/JsonDecodeError.h"
#include "model/JsonTree.h"
#include "model/Result.h"
#include "model/TextBounds.h"
#include "model/WheelConfigurationIOError.h"
#include "model/WheelFolder.h"
#include "model/WheelLayout.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

class AppConfiguration;

class WheelConfigurationExport
{
public:
    qint64 version = 1;
    QList<ActionItem> actions;
    QList<WheelFolder> folders;
    WheelLayout layout;

    bool operator==(const WheelConfigurationExport &) const = default;

    // Stored form: "version", "actions", "folders", "layout", all written and required.
    QJsonObject toJson() const;
    static Result<WheelConfigurationExport, JsonDecodeError> fromJson(const QJsonValue &value);
    static Result<WheelConfigurationExport, JsonDecodeError> fromJsonNode(const JsonNode &value);

    // The kinds that may travel in the file: shortcut, text, monitor.
    static const QList<ActionType> &exportableKinds();
    static bool isExportable(ActionType type);

    // The file of a configuration's active preset, with only the folders the ring uses
    // and the exportable actions the ring and those folders use.
    static WheelConfigurationExport makeFromActivePreset(const AppConfiguration &configuration);
    // Pretty-printed JSON with sorted keys.
    static QByteArray encodeJSON(const WheelConfigurationExport &file);
    // The bounds of an import, far past any wheel a person arranges: a file of at most
    // 4 MiB (4,194,304 bytes; a preset places at most 64 actions, and a whole
    // configuration of 1,000 actions and 20 presets is about 0.25 MB), and texts of at most
    // 1,000,000 characters (code points, TextBounds) in what it brings (an action's label,
    // keys, text or icon; a folder's label or icon). Whatever passes them is taken without
    // the settings window stalling, and the configuration it grows still starts quickly
    // (bench/preset_import_bench). The export keeps to them too (exportRefusal).
    static constexpr qint64 maximumImportFileBytes = 4 * 1024 * 1024;
    static constexpr qsizetype maximumImportTextLength = TextBounds::maximumTextCharacters;
    // Reads a chosen file: a shareable preset file, or else a whole configuration file (its
    // active preset is taken), normalised. A file over maximumImportFileBytes is
    // fileTooLarge, one that brings a text over maximumImportTextLength textTooLong,
    // anything else that is neither invalidFormat.
    static Result<WheelConfigurationExport, WheelConfigurationIOError> decodeImport(const QByteArray &bytes);
    // What the import of an encoded file would refuse (fileTooLarge or textTooLong), or
    // nothing: the export asks before it writes, so that every file the program writes
    // its import takes back.
    static std::optional<WheelConfigurationIOError> exportRefusal(const QByteArray &encoded);
    // Drops what does not fit: other kinds, slots naming missing actions, unused
    // folders, folders inside folders, ring slots beyond the eighth. A folder keeps all
    // its slots here: the actions that only its slots past the eighth name still join
    // the library on a merge, which then shows the folder's first eight.
    static WheelConfigurationExport normalizedImport(const WheelConfigurationExport &file);
    // "kestavon-wheel-" + profile title [+ "-" + preset name] + ".json", each part
    // trimmed and with characters unsafe in file names replaced by "-".
    static QString defaultFileName(const QString &profileTitle, const std::optional<QString> &presetName);
};
