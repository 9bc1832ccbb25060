#pragma once
// The last result of one shell-script action: kept in memory only, for the editor's
// last-run panel. Exit code -1 marks a run that failed before or at its launch.
#include <QDateTime>
#include <QMetaType>
#include <QString>

#include <optional>

struct ShellScriptRunResult
{
    qint32 exitCode = 0;
    QString output;
    QDateTime finishedAt;
    std::optional<QString> workspacePath;

    // "成功", or "失败（退出码 N）".
    QString statusText() const;
    // The output trimmed, or "（无输出）" when nothing is left.
    QString displayOutput() const;

    friend bool operator==(const ShellScriptRunResult &, const ShellScriptRunResult &) = default;
};

Q_DECLARE_METATYPE(ShellScriptRunResult)
