/*
 * Finds the folder of a shell-script action in two steps: one reads the stored path without
 * touching the disk, the other tests a path against the file system.
 */
#include "actions/ShellWorkingDirectory.h"

#include "model/ActionItem.h"

#include <QFileInfo>

namespace ShellWorkingDirectory {

std::optional<QString> shellWorkingDirectoryPath(const ActionItem &action)
{
    if (action.type != ActionType::shellScript || !action.securityScopedPath)
        return std::nullopt;
    const QString path = action.securityScopedPath->trimmed();
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

std::optional<QString> existingShellWorkingDirectoryURL(const std::optional<QString> &path)
{
    if (!path)
        return std::nullopt;
    const QString trimmed = path->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // QFileInfo follows symbolic links, so a link to a folder passes.
    const QFileInfo info(trimmed);
    if (!info.exists() || !info.isDir())
        return std::nullopt;
    return trimmed;
}

} // namespace ShellWorkingDirectory
