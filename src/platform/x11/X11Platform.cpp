/*
 * Builds the desktop services of an X11 session and returns them as one struct of pointers. The
 * watches, the key recorder and the user input monitor are given the same shared input connection.
 * The front application provider and the launcher work from one application catalogue, which also
 * yields, through terminalNames(), the names handed to the selection reader.
 */
#include "platform/x11/X11Platform.h"

#include "platform/linux/DesktopEntryParser.h"
#include "platform/linux/XdgApplicationCatalogue.h"
#include "platform/linux/XdgDesktopLauncher.h"
#include "platform/x11/X11Clipboard.h"
#include "platform/x11/X11FrontApplicationProvider.h"
#include "platform/x11/X11InputConnection.h"
#include "platform/x11/X11KeyPoster.h"
#include "platform/x11/X11KeyRecorderTap.h"
#include "platform/x11/X11ModifierWatch.h"
#include "platform/x11/X11MouseWakeWatch.h"
#include "platform/x11/X11PointerMotionWatch.h"
#include "platform/x11/X11PointerState.h"
#include "platform/x11/X11SelectionReader.h"
#include "platform/x11/X11TrustProbe.h"
#include "platform/x11/X11UserInputMonitor.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSet>

namespace {

// Lower-case names of the installed terminal emulators (id, window class, program).
QSet<QString> terminalNames(const ApplicationCatalogue &catalogue)
{
    QSet<QString> names;
    for (const DesktopApplication &a : catalogue.applications()) {
        if (!a.isTerminalEmulator())
            continue;
        names << a.id.toLower();
        // Only the window class is optional in an entry, so an empty one is kept out of the set.
        if (!a.startupWMClass.isEmpty())
            names << a.startupWMClass.toLower();
        // The directory is dropped: an entry that runs /usr/bin/XTerm adds "xterm". An entry whose
        // command gives no arguments still counts by its id and class.
        if (auto args = DesktopEntryParser::execArguments(a))
            names << QFileInfo(args->first()).fileName().toLower();
    }
    return names;
}

} // namespace

Platform::Services X11Platform::makeServices()
{
    // The services live for the process; the ones that are QObjects hang on the
    // application object so they go before it.
    QObject *owner = QCoreApplication::instance();
    X11InputConnection &input = X11InputConnection::shared();
    // Made before the services below that take it by reference, and without a QObject owner, so it
    // must outlive them.
    auto *catalogue = new XdgApplicationCatalogue;
    Platform::Services s;
    s.mouseWake = new X11MouseWakeWatch(input, owner);
    s.modifiers = new X11ModifierWatch(input, owner);
    s.pointerMotion = new X11PointerMotionWatch(input, owner);
    s.pointer = new X11PointerState;
    s.keyPoster = new X11KeyPoster;
    s.keyRecorder = new X11KeyRecorderTap(input, owner);
    s.clipboard = new X11Clipboard(owner);
    // The names are gathered once, here; a terminal installed later is not in this set.
    s.selection = new X11SelectionReader(QString(), terminalNames(*catalogue));
    s.frontApplication = new X11FrontApplicationProvider(*catalogue);
    s.applications = catalogue;
    s.launcher = new XdgDesktopLauncher(*catalogue, QStringLiteral("xdg-open"), owner);
    s.trust = new X11TrustProbe;
    s.userInput = new X11UserInputMonitor(input, owner);
    return s;
}
