#pragma once
#include <QString>

// What a hosted file or folder chooser returns: the chosen item's full path and its last
// path component.
struct QuickOpenPathSelection
{
    QString path;
    QString displayName;

    bool operator==(const QuickOpenPathSelection &) const = default;
};
