#pragma once
// The event filters the program puts on the application object, installed here and nowhere
// else. Qt hands an event to the application's filters from the one installed last; here
// each kind has its place in one order, whenever it is installed: the kind listed first
// sees an event first (of two filters of one kind, the later one). A filter that takes an
// event (returns true) keeps it from the ones after it.
#include <QObject>

enum class ApplicationFilter {
    MacroRecording,   // actions/ShortcutRecorder while it records: takes every key
    HelpPopover,      // editors/ShellTextContextHelpButton while its bubble is open: a press elsewhere closes it
    WindowOrder,      // ui/WindowPresenter: windows kept in front after shows, activations, presses
    ActivationPolicy, // ui/ActivationPolicy: activations, state changes and closes of windows
    Quit,             // app/QuitCoordinator: takes every quit
    WindowComings,    // ui/ApplicationAccessible: tells screen readers of windows shown and hidden
    ScreenRoom,       // ui/ScreenRoom: fits windows into the screen's available area
    CtrlTab,          // ui/CtrlTabFocus: takes Ctrl+Tab and Ctrl+Shift+Tab
    ShiftF10,         // ui/KeyboardContextMenu: takes Shift+F10
    FocusMarks,       // ui/FocusRing: shows the focus rings from a key, hides them at a press
};

namespace ApplicationFilters {

// Puts the filter on the application object in its kind's place (again, when it is on it
// already). Nothing without an application object.
void install(ApplicationFilter kind, QObject *filter);
// Takes the filter off the application object.
void remove(QObject *filter);
// Whether the application object has a filter of the kind.
bool has(ApplicationFilter kind);

} // namespace ApplicationFilters
