/*
 * Turns a run's raw exit code and output into display text, with fixed wording for success and
 * blank output.
 */
#include "actions/ShellScriptRunResult.h"

QString ShellScriptRunResult::statusText() const
{
    if (exitCode == 0)
        return QStringLiteral("成功");
    return QStringLiteral("失败（退出码 %1）").arg(exitCode);
}

QString ShellScriptRunResult::displayOutput() const
{
    const QString trimmed = output.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("（无输出）") : trimmed;
}
