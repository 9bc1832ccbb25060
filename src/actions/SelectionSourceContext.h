#pragma once
// The application a text capture reads from: the one in front when the wheel opened, or
// when a script started without texts.
#include <QString>
#include <QtGlobal>

#include <optional>

class FrontApplicationProvider;
struct FrontApplicationInfo;

struct SelectionSourceContext
{
    qint32 pid = 0;
    std::optional<QString> bundleID; // the application id; absent when it has none

    friend bool operator==(const SelectionSourceContext &, const SelectionSourceContext &) = default;

    // The front application, or nothing when there is none or it is this program.
    static std::optional<SelectionSourceContext> current(const FrontApplicationProvider &front);
    // The same from what the desktop already said about the front application.
    static std::optional<SelectionSourceContext> of(const std::optional<FrontApplicationInfo> &front);
    // Whether this application is still the one in front (same process, same id).
    bool isFrontmost(const FrontApplicationProvider &front) const;
};
