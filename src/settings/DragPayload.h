#pragma once
// The one text that every drag of the settings window carries, from the library to the
// wheel editor, from the wheel editor back to the library and between sectors. The five
// forms are read and written only here:
//   action        the action's id, canonical upper-case UUID text
//   monitor       "monitor:" + metric raw value
//   macShortcut   "macshortcut:" + standard Base64 of the name's UTF-8 bytes
//   slot          "slot:" + decimal index of a main-ring slot
//   folderSlot    "folderslot:" + folder UUID + ":" + decimal index
// (and the "library:" + index position form, which nothing writes but the library reads).
//
// On the wire the text is the drag's plain text, and a private MIME type next to it marks
// a drag this process started. The wheel's own forms (slot, folderSlot) empty or move
// sectors, so they are believed only from such a drag; a foreign application's text can
// only name an action, a metric or an Apple Shortcut.
#include "model/MonitorMetric.h"

#include <QString>
#include <QUuid>

#include <optional>

class QMimeData;

class DragPayload
{
public:
    enum class Kind { action, monitor, macShortcut, slot, folderSlot, libraryPosition };

    static DragPayload action(const QUuid &actionID);
    static DragPayload monitor(MonitorMetric metric);
    static DragPayload macShortcut(const QString &shortcutName);
    static DragPayload slot(qint64 index);
    static DragPayload folderSlot(const QUuid &folderID, qint64 index);
    static DragPayload libraryPosition(qint64 index);

    // Reads one of the forms; nothing for any other text.
    static std::optional<DragPayload> parse(const QString &text);
    // The form's text.
    QString text() const;

    Kind kind() const { return m_kind; }
    // The fields of the form (meaningful only for its kind).
    QUuid actionID() const { return m_id; }
    QUuid folderID() const { return m_id; }
    MonitorMetric metric() const { return m_metric; }
    QString shortcutName() const { return m_name; }
    qint64 index() const { return m_index; }
    // The wheel editor's forms, which must come from a drag of this process.
    bool isWheelSlot() const { return m_kind == Kind::slot || m_kind == Kind::folderSlot; }

    bool operator==(const DragPayload &) const = default;

    // ---- Transport -------------------------------------------------------------------
    // The private MIME type that marks drags of this process.
    static QString privateMimeType();
    // A new mime data object with the text as plain text and the private mark.
    static QMimeData *toMimeData(const DragPayload &payload);
    // Whether the data carries a plain text at all (what drop targets offer to take).
    static bool hasText(const QMimeData *data);
    // The payload of dropped data when its text can be read as a form; the slot forms only
    // when the data carries this process's mark for the same text.
    static std::optional<DragPayload> fromMimeData(const QMimeData *data);
    // Whether the data was put on the drag by this process (text: the data's text, when the
    // caller has read it already).
    static bool isFromThisProcess(const QMimeData *data);
    static bool isFromThisProcess(const QMimeData *data, const QString &text);

    // Integer text of the forms that end in an index: an optional sign and decimal digits,
    // in the signed 64-bit range, nothing else.
    static std::optional<qint64> parseIndex(QStringView text);

private:
    Kind m_kind = Kind::action;
    QUuid m_id;
    MonitorMetric m_metric;
    QString m_name;
    qint64 m_index = 0;
};
