/*
 * Maps modes to their stored strings and back; reading searches through rawValue, so the two
 * directions cannot disagree.
 */
#include "ui/AppearanceMode.h"

QList<AppearanceMode> AppearanceModes::allCases()
{
    return {AppearanceMode::System, AppearanceMode::Light, AppearanceMode::Dark};
}

QString AppearanceModes::rawValue(AppearanceMode mode)
{
    switch (mode) {
    case AppearanceMode::System:
        return QStringLiteral("system");
    case AppearanceMode::Light:
        return QStringLiteral("light");
    case AppearanceMode::Dark:
        return QStringLiteral("dark");
    }
    // Reached only by a value outside the enum.
    return QStringLiteral("system");
}

std::optional<AppearanceMode> AppearanceModes::fromRawValue(const QString &raw)
{
    // The match is exact: "Dark" gives none.
    for (AppearanceMode m : allCases())
        if (rawValue(m) == raw)
            return m;
    return std::nullopt;
}
