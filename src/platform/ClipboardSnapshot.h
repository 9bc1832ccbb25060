#pragma once
// The saved content of the clipboard: one map of MIME type -> bytes per item, in order.
// X11 clipboards hold one item; the list keeps the stored shape.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

struct ClipboardSnapshot
{
    QList<QMap<QString, QByteArray>> items;
    bool isEmpty() const { return items.isEmpty(); }
    bool operator==(const ClipboardSnapshot &) const = default;
};
