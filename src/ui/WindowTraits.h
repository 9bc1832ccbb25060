#pragma once
#include <QList>

class QWidget;

// What the activation policy needs to know of one window of the program, so the rules
// can be tested on plain values. Levels: normal windows
// are 0, the wheel overlay is 101 or 102; anything above 100 never counts as an ordinary
// window.
struct WindowTraits
{
    const void *identity = nullptr;
    bool visible = false;
    bool miniaturized = false;
    int level = 0;
    bool nonActivatingPanel = false;
    bool titled = true;

    // Reads the traits of a top-level widget. A widget may state its level through the
    // dynamic property "kestavonWindowLevel" (the overlay sets 101 or 102); otherwise
    // popups, tool tips, splash screens and frameless stay-on-top windows are above 100.
    static WindowTraits of(QWidget *window);

    // The program's top-level widgets, in Qt's order.
    static QList<WindowTraits> ofApplicationWindows();
};
