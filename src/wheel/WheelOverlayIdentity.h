#pragma once
// The two texts of the wheel's centre: the profile shown and its active preset.
#include <QString>

struct WheelOverlayIdentity
{
    QString appName = QStringLiteral("全局");
    QString presetName = QStringLiteral("默认");

    bool operator==(const WheelOverlayIdentity &) const = default;
};
