#pragma once
// Where the wheel's views read the program's appearance: the mode's name ("system",
// "light", "dark"), whether the resolved scheme is dark, and how to hear of changes.
#include <QObject>
#include <QString>

#include <functional>

struct WheelAppearanceSource
{
    std::function<QString()> modeName;
    std::function<bool()> isDark;
    std::function<void(QObject *context, std::function<void()> onChange)> observe;

    QString mode() const { return modeName ? modeName() : QStringLiteral("system"); }
    bool dark() const { return isDark ? isDark() : false; }
};
