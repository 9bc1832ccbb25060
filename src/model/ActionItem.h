#pragma once
// One action of the library: a shortcut or key macro, a text to paste, something to
// open, an Apple Shortcut, a shell script, a live monitor or a sticky note. The kind
// decides which optional fields mean something. Plain value; equality and hash cover
// every field.
#include "model/ActionType.h"
#include "model/JsonDecodeError.h"
#include "model/QuickOpenTarget.h"
#include "model/JsonTree.h"
#include "model/Result.h"
#include "model/ShellWorkingDirectoryMode.h"

#include <QByteArray>
#include <QHashFunctions>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QUuid>

#include <optional>

class ActionItem
{
public:
    QUuid id;
    ActionType type = ActionType::shortcut;
    QString label;
    std::optional<QString> shortcut;
    std::optional<QString> content;
    std::optional<QString> workflowName;
    std::optional<QString> bundleIdentifier;
    std::optional<QuickOpenTarget> openTarget;
    std::optional<QByteArray> securityScopedBookmark;
    std::optional<QString> securityScopedPath;
    std::optional<ShellWorkingDirectoryMode> shellWorkingDirectoryMode;
    std::optional<bool> shellShowsResultAlert;
    std::optional<bool> shellConfirmsBeforeRun;
    std::optional<bool> shellUsesTextContext;
    std::optional<QString> icon;

    bool operator==(const ActionItem &other) const;
    bool operator!=(const ActionItem &other) const { return !(*this == other); }

    // Stored form: one JSON object; optional fields are written only when present.
    QJsonObject toJson() const;
    static Result<ActionItem, JsonDecodeError> fromJson(const QJsonValue &value);
    static Result<ActionItem, JsonDecodeError> fromJsonNode(const JsonNode &value);
    static QJsonArray listToJson(const QList<ActionItem> &actions);
    static Result<QList<ActionItem>, JsonDecodeError> listFromJson(const QJsonValue &value);
    static Result<QList<ActionItem>, JsonDecodeError> listFromJsonNode(const JsonNode &value);

    // The ten built-in actions, each with a fresh id.
    static QList<ActionItem> defaultActions();
    // The 56 symbol names that the icon pickers offer.
    static const QList<QString> &iconChoices();
    // The symbol that fits a key-combination text; never empty.
    static QString iconForShortcut(const QString &shortcutText);
    // The symbol that fits the record's kind and data; never empty.
    QString defaultIcon() const;
    // The symbol to draw: the stored icon when it is one of the choices, "terminal" as
    // "terminal.fill", else the default icon.
    QString displayIcon() const;

    // Stable sorts of action lists.
    static void sortByTypeOrder(QList<ActionItem> &actions);
    static void sortByLabel(QList<ActionItem> &actions);

    // Stores an edited action: replaces the first action of the list with the edited
    // action's id by the edited action; removes nothing, adds nothing.
    static void replaceByID(QList<ActionItem> &actions, const ActionItem &edited);

    // What an open action opens: the stored target, or for older records one derived
    // from the bundle identifier and the content path (reads the file system last).
    QuickOpenTarget effectiveOpenTarget() const;
    // How a shell script picks its working folder; none for other kinds.
    ShellWorkingDirectoryMode effectiveShellWorkingDirectoryMode() const;
    // Whether the value naming the effective open target is non-blank.
    bool hasOpenTargetValue() const;

    // The repair applied to every action a configuration store loads or saves: default
    // icon for a missing one, an explicit open target, no bookmark, and a working folder
    // path kept by shell scripts only.
    static ActionItem normalizeOnLoad(const ActionItem &action);
    static void normalizeInPlace(ActionItem &action);
    // Whether normalizeOnLoad would change the record.
    bool needsNormalizing() const;
};

size_t qHash(const ActionItem &action, size_t seed = 0);

Q_DECLARE_METATYPE(ActionItem)
