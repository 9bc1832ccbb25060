#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "actions/RecordedKeyStroke.h"
#include "model/ModifierFlags.h"

// One key combination: a key code and the union of its modifier flags (possibly none).
struct ParsedShortcut
{
    quint16 keyCode = 0;
    quint64 flags = 0;

    friend bool operator==(const ParsedShortcut &, const ParsedShortcut &) = default;
};

// The text format of a shortcut field and of recorded macros ("seq:"), with the helpers
// that show and build them. All functions are pure and thread-safe.
//
// Key codes and modifier flags are the stored, portable values: a field written on one
// machine presses the same keys on another. The platform layer translates them when it
// posts keys.
namespace ShortcutParser {

// Stored modifier flag bits.
inline constexpr quint64 CommandFlag = ModifierFlags::Command;
inline constexpr quint64 ControlFlag = ModifierFlags::Control;
inline constexpr quint64 OptionFlag = ModifierFlags::Option;
inline constexpr quint64 ShiftFlag = ModifierFlags::Shift;

struct Preset
{
    QString id;
    QString label;
    QString shortcut;
};

struct KeyOption
{
    QString id;
    QString label;
    QString value;
};

struct KeyGroup
{
    QString id;
    QString title;
    QList<KeyOption> keys;
};

// The editor's controls for one shortcut.
struct EditorComponents
{
    bool command = false;
    bool control = false;
    bool option = false;
    bool shift = false;
    QString key;

    friend bool operator==(const EditorComponents &, const EditorComponents &) = default;
};

// Name tables (built once). Keys are the lower-case names.
const QList<QPair<QString, quint64>> &modifierTable();
const QList<QPair<QString, quint16>> &keyTable();
std::optional<quint16> keyCodeForName(const QString &name);
std::optional<quint64> modifierFlagForName(const QString &name);

// Shortcut texts.
std::optional<ParsedShortcut> parse(const QString &text);
QList<ParsedShortcut> parseSequence(const QString &field);
// What users read: the Linux names of the modifier keys ("cmd+shift+z" shows
// "Ctrl+Shift+Z"); a field of several combinations joins them with " → ", a macro shows
// its description. The stored text itself never changes.
QString shortcutDisplayText(const QString &text);
QString displayText(const QString &field);
std::optional<QString> keyName(quint16 keyCode);
QString keyDisplayName(const QString &name);
std::optional<QString> makeShortcut(bool command, bool control, bool option, bool shift,
                                    const QString &keyName);
std::optional<EditorComponents> editorComponents(const QString &field);
const QList<Preset> &presets();
const QList<KeyGroup> &keyGroups();

// The pieces of a field as the parser splits them: on ";", trimmed, empty ones dropped.
QStringList splitField(const QString &field);

// Recorded macros.
const QList<quint16> &modifierKeyCodes();
std::optional<QString> encodeMacro(const QList<RecordedKeyStroke> &strokes);
std::optional<QList<RecordedKeyStroke>> decodeMacro(const QString &text);
QString macroDescription(const QList<RecordedKeyStroke> &strokes);
QString strokeDescription(quint16 keyCode, bool keyDown, quint64 flags);
QString modifierKeyLabel(quint16 keyCode);
QString modifierSymbols(quint64 flags);

} // namespace ShortcutParser
