#pragma once
// Reads the text selected in one application, or judges whether a copy command could give
// one. On X11 the selected text is the PRIMARY selection, taken only when its owner window
// belongs to that process (the platform's selection reader decides this and whether a copy
// command may be sent: never to a terminal emulator). Reads run one at a time on a thread
// of their own under a 0.45 s deadline, so a slow application cannot hold up a capture.
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class SelectionReader;

struct SelectionAccessibilityProbe
{
    std::optional<QString> text; // present only for non-empty selected text
    bool allowsCopy = false;     // meaningful only without text

    static constexpr int deadlineMs = 450;

    // Reads the selection of `pid` on the probe thread and hands the result to `done` on
    // `context`'s thread (nothing when `context` is gone by then). `enableEnhanced` asks
    // the application to switch on its richer accessibility interface first; X11
    // applications have no such switch, so it changes nothing here.
    static void read(SelectionReader &reader, qint32 pid, bool enableEnhanced, QObject *context,
                     std::function<void(const SelectionAccessibilityProbe &)> done);
};
