#pragma once
// What the selection reader found: the selected text (present only when non-empty), or
// whether a synthetic copy command could still yield one (meaningful only without text).

#include <QString>

#include <optional>

struct SelectionProbeResult
{
    std::optional<QString> text;
    bool allowsCopy = false;
};
