/*
 * Gives the label of a resolved slot and filters empty slots out of a list, keeping the order of
 * the rest.
 */
#include "model/WheelSlotContent.h"

std::optional<QString> WheelSlotContent::displayLabel() const
{
    // The kind is tested first because std::get throws when the variant holds another alternative.
    if (isAction())
        return actionItem().label;
    if (isFolder())
        return wheelFolder().label;
    return std::nullopt;
}

QList<WheelSlotContent> WheelSlotContent::removingEmpty(const QList<WheelSlotContent> &contents)
{
    QList<WheelSlotContent> out;
    for (const WheelSlotContent &c : contents) {
        if (!c.isEmpty())
            out.append(c);
    }
    return out;
}
