/*
 * Translates modes to and from their raw names through one table indexed by the enum's value.
 */
#include "model/ShellWorkingDirectoryMode.h"

namespace {
// The order must match Value: fixed is 1 and so is "fixed" here. A new mode also needs the loop
// bound in fromRawValue() and the list in allCases() extended.
const char *const kModeNames[] = {"none", "fixed", "pickAtRuntime", "finderAtRuntime"};
}

QString ShellWorkingDirectoryMode::rawValue() const
{
    return QString::fromLatin1(kModeNames[m_value]);
}

std::optional<ShellWorkingDirectoryMode> ShellWorkingDirectoryMode::fromRawValue(QStringView raw)
{
    for (int i = 0; i < 4; ++i) {
        if (raw == QLatin1String(kModeNames[i]))
            return ShellWorkingDirectoryMode(static_cast<Value>(i));
    }
    return std::nullopt;
}

const QList<ShellWorkingDirectoryMode> &ShellWorkingDirectoryMode::allCases()
{
    static const QList<ShellWorkingDirectoryMode> all = {none, fixed, pickAtRuntime,
                                                         finderAtRuntime};
    return all;
}
