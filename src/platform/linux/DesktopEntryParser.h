#pragma once
// Reads one XDG .desktop file ([Desktop Entry] group, localized Name) and expands its Exec
// line into a program and arguments by the freedesktop.org Desktop Entry rules: no shell
// is involved, quoting and field codes are resolved here.

#include "platform/DesktopApplication.h"

#include <QStringList>

#include <optional>

class DesktopEntryParser
{
public:
    // The application of a .desktop file, with the given id; none when the file cannot be
    // read or is not of Type=Application. locale is like "zh_CN" (empty: the system's).
    static std::optional<DesktopApplication> parseFile(const QString &path, const QString &id,
                                                       const QString &locale = {});
    // Same, from the file's text.
    static std::optional<DesktopApplication> parseText(const QString &text, const QString &id,
                                                       const QString &locale = {});
    // The argument list of an Exec line (program first) for the given local files or URLs;
    // none when the line is empty or its quoting is broken.
    static std::optional<QStringList> execArguments(const DesktopApplication &app,
                                                    const QStringList &targets = {});
};
