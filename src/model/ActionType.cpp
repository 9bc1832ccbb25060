/*
 * Both tables are indexed by the enum's numeric value, so a new or moved case must change them,
 * the loop bound of 7 and the case list together.
 */
#include "model/ActionType.h"

namespace {
const char *const kRaw[] = {"shortcut", "text", "openApp", "macShortcut",
                            "shellScript", "monitor", "stickyNote"};
// Ranks by enum value: stickyNote is value 6 and gets rank 2, right after text.
const int kDisplayOrder[] = {0, 1, 3, 6, 5, 4, 2};
} // namespace

QString ActionType::rawValue() const
{
    return QString::fromLatin1(kRaw[m_value]);
}

std::optional<ActionType> ActionType::fromRawValue(QStringView raw)
{
    for (int i = 0; i < 7; ++i) {
        if (raw == QLatin1String(kRaw[i]))
            return ActionType(static_cast<Value>(i));
    }
    return std::nullopt;
}

int ActionType::displayOrder() const
{
    return kDisplayOrder[m_value];
}

const QList<ActionType> &ActionType::allCases()
{
    static const QList<ActionType> all = {shortcut, text, openApp, macShortcut,
                                          shellScript, monitor, stickyNote};
    return all;
}
