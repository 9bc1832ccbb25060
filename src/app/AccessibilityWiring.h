#pragma once
// What screen readers find in the program: every accessibility interface of ours is
// installed here, in one place, once at start-up, after the application object is made and
// before any window or widget exists (Qt keeps the interface it first made for a widget, so
// a factory installed later would miss the widgets made before it). The widgets do not
// know their interfaces; each interface knows its widget.
namespace AccessibilityWiring {
// Installs the factories and the classes they answer for, and from then on tells screen
// readers of each window that shows or hides. Later calls do nothing.
void install();
}
