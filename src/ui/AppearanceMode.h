#pragma once
#include <QList>
#include <QString>

#include <optional>

// The user's appearance choice, stored by its raw value.
enum class AppearanceMode { System, Light, Dark };

namespace AppearanceModes {
// All cases in order: system, light, dark.
QList<AppearanceMode> allCases();
QString rawValue(AppearanceMode mode);
// None for anything but "system", "light" or "dark".
std::optional<AppearanceMode> fromRawValue(const QString &raw);
}

// The colour scheme that a mode resolves to.
enum class ColorScheme { Light, Dark };
