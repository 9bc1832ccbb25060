#pragma once
// An open folder's ring as the canvas draws it.
#include "model/WheelFolder.h"
#include "model/WheelSlotContent.h"

#include <QList>

#include <optional>

struct FolderRingExpansion
{
    WheelFolder folder;
    QList<WheelSlotContent> slotContents;
    std::optional<int> highlightedIndex;
    double innerRadius = 0;
    double outerRadius = 0;

    // Field by field; a radius that is not a number makes the values unequal.
    bool operator==(const FolderRingExpansion &) const = default;
};
