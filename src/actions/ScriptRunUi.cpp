/*
 * Fills in the one-button result alert as plain data; nothing appears until a caller hands it to
 * runAlert().
 */
#include "actions/ScriptRunUi.h"

ScriptAlertSpec runResultAlertSpec(const QString &title, const QString &body, bool success)
{
    ScriptAlertSpec spec;
    spec.message = title.isEmpty() ? QStringLiteral("执行结果") : title;
    spec.informativeText = body;
    spec.style = success ? ScriptAlertSpec::Style::Informational : ScriptAlertSpec::Style::Warning;
    spec.buttons = {QStringLiteral("好")};
    return spec;
}
