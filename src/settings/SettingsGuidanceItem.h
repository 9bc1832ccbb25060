#pragma once
// One hint of a hint row: a title and its symbol.
#include <QString>

struct SettingsGuidanceItem
{
    QString title;
    QString systemImage;

    // systemImage, "-", title joined.
    QString identity() const { return systemImage + QLatin1Char('-') + title; }
    bool operator==(const SettingsGuidanceItem &) const = default;
};
