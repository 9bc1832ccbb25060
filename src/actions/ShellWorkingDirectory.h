#pragma once
// Where a shell-script action runs: the stored folder path and the existence test used
// both when the run is prepared and again right before the process starts.
#include <QString>

#include <optional>

class ActionItem;

namespace ShellWorkingDirectory {

// For a shell-script action, its stored folder path trimmed; none for other kinds, when no
// path is stored or when it is blank.
std::optional<QString> shellWorkingDirectoryPath(const ActionItem &action);

// The trimmed path when it names an existing folder (a file does not count); else none.
std::optional<QString> existingShellWorkingDirectoryURL(const std::optional<QString> &path);

} // namespace ShellWorkingDirectory
