/*
 * Reads the selected text of one process from the X11 PRIMARY selection and decides whether a copy
 * may be tried instead. read() opens its own display, finds which process owns the selection, and
 * goes on only if that is the asked one. It then has the owner convert the text into a property on
 * a private window and reads it back, whole or in pieces. One clock, started before the display is
 * opened, limits all waits for events together. isTerminal() feeds the copy rule, so a process
 * recognised as a terminal is not given allowsCopy.
 */
#include "platform/x11/X11SelectionReader.h"

#include "platform/x11/X11Support.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>

namespace {

// Lower-case entries, because isTerminal() lowers each window class and program name before
// looking it up.
const char *const kKnownTerminals[] = {
    "xterm", "uxterm", "rxvt", "urxvt", "rxvt-unicode", "gnome-terminal", "gnome-terminal-server",
    "konsole", "xfce4-terminal", "terminator", "tilix", "alacritty", "kitty", "st", "st-256color",
    "lxterminal", "mate-terminal", "qterminal", "wezterm", "wezterm-gui", "foot", "sakura",
    "terminology", "guake", "yakuake", "eterm", "x-terminal-emulator", "kgx", "ptyxis",
    "org.gnome.terminal", "org.gnome.console", "org.kde.konsole", "com.mitchellh.ghostty", "ghostty",
};

// Waits for an event matching pred on dpy until the deadline; true when one came.
template <typename Pred>
bool waitForEvent(Display *dpy, const QElapsedTimer &clock, int deadlineMs, XEvent *out, Pred pred)
{
    // Xlib may already have moved events from the socket into its own queue, where poll() cannot
    // see them. The queue is therefore emptied before each sleep. Events that do not match pred
    // are dropped, not put back.
    for (;;) {
        while (XPending(dpy) > 0) {
            XNextEvent(dpy, out);
            if (pred(*out))
                return true;
        }
        if (x11::ioLost(dpy))
            return false;
        // The clock is shared by successive waits, so only the remainder is slept: with a deadline
        // of 200 ms and 150 ms gone, poll() gets 50. Its timeout and its failure both end the wait
        // as "nothing came".
        const qint64 left = deadlineMs - clock.elapsed();
        if (left <= 0)
            return false;
        pollfd pfd{ConnectionNumber(dpy), POLLIN, 0};
        if (::poll(&pfd, 1, static_cast<int>(left)) <= 0)
            return false;
    }
}

} // namespace

X11SelectionReader::X11SelectionReader(const QString &displayName, const QSet<QString> &terminalNames)
    : m_displayName(displayName), m_terminals(terminalNames)
{
    for (const char *t : kKnownTerminals)
        m_terminals.insert(QString::fromLatin1(t));
}

bool X11SelectionReader::isTerminal(qint64 pid, const QString &windowClass) const
{
    // The class needs no file access, so it is tried first; /proc is read only if it does not
    // match.
    if (!windowClass.isEmpty() && m_terminals.contains(windowClass.toLower()))
        return true;
    if (pid <= 0)
        return false;
    // The kernel ends comm with a newline, hence the trim, and cuts the name to 15 characters.
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (comm.open(QIODevice::ReadOnly)
        && m_terminals.contains(QString::fromLocal8Bit(comm.readAll()).trimmed().toLower()))
        return true;
    // The target of the exe link has the uncut file name: "gnome-terminal-server" shows as
    // "gnome-terminal-" in comm, which is not in the set, but matches here. An unreadable link
    // gives an empty target and counts as no terminal.
    const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
    return !exe.isEmpty() && m_terminals.contains(QFileInfo(exe).fileName().toLower());
}

SelectionProbeResult X11SelectionReader::read(qint64 pid, int deadlineMs)
{
    QElapsedTimer clock;
    clock.start();
    SelectionProbeResult result;
    Display *dpy = x11::openDisplay(m_displayName);
    if (!dpy)
        return result;

    const Atom primary = XA_PRIMARY;
    const Window owner = XGetSelectionOwner(dpy, primary);
    QString ownerClass;
    std::optional<qint64> ownerPid;
    if (owner != None) {
        ownerPid = x11::windowPid(dpy, owner);
        if (auto cls = x11::windowClass(dpy, x11::clientWindowFor(dpy, owner)))
            ownerClass = cls->second;
    }
    // The owner's class says something about the asked process only if both are the same process;
    // otherwise the empty string leaves the decision to /proc.
    const bool terminal = isTerminal(pid, ownerPid == pid ? ownerClass : QString());
    if (owner == None) {
        // Nothing is selected anywhere that the server knows of; a copy may still find text.
        result.allowsCopy = !terminal;
        x11::closeDisplay(dpy);
        return result;
    }
    if (!ownerPid || *ownerPid != pid) {
        // The selection belongs to another application: never taken. The asked application
        // selected nothing that it exported, so a copy would find nothing either.
        x11::closeDisplay(dpy);
        return result;
    }

    // The conversion needs a window of ours to receive the property. It is never mapped, so
    // nothing appears on screen. PropertyChangeMask must be selected before the request, or the
    // notices that announce the pieces of a large transfer would not arrive.
    const Window win = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), -10, -10, 1, 1, 0, 0, 0);
    XSelectInput(dpy, win, PropertyChangeMask);
    const Atom prop = XInternAtom(dpy, "KESTAVON_SELECTION", False);
    const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    const Atom incr = XInternAtom(dpy, "INCR", False);

    QByteArray bytes;
    bool gotText = false;
    // UTF-8 comes first because STRING covers only Latin-1. The second type is asked for only when
    // the owner refuses the first; a timeout or a failed read ends the loop.
    for (Atom target : {utf8, static_cast<Atom>(XA_STRING)}) {
        XConvertSelection(dpy, primary, target, prop, win, CurrentTime);
        XFlush(dpy);
        XEvent ev;
        if (!waitForEvent(dpy, clock, deadlineMs, &ev, [&](const XEvent &e) {
                return e.type == SelectionNotify && e.xselection.requestor == win;
            }))
            break;
        if (ev.xselection.property == None)
            continue; // the owner cannot give this type; try the next
        Atom type = 0;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char *data = nullptr;
        // The length counts units of four bytes, so up to 64 MiB are read in one call. Passing
        // True deletes the property once it is fully read, and for an INCR transfer that deletion
        // tells the owner to send the first piece.
        if (XGetWindowProperty(dpy, win, prop, 0, 0x1000000, True, AnyPropertyType, &type, &format,
                               &n, &after, &data) != Success)
            break;
        if (type == incr) {
            // Large selections come in pieces: each piece is a new value of the property,
            // an empty one ends the transfer.
            if (data)
                XFree(data);
            // The INCR value is only an announcement, not text. The pointer is cleared so that the
            // XFree() after this branch does not free it a second time.
            data = nullptr;
            for (;;) {
                XEvent pe;
                if (!waitForEvent(dpy, clock, deadlineMs, &pe, [&](const XEvent &e) {
                        return e.type == PropertyNotify && e.xproperty.window == win
                               && e.xproperty.atom == prop && e.xproperty.state == PropertyNewValue;
                    }))
                    break;
                unsigned char *chunk = nullptr;
                if (XGetWindowProperty(dpy, win, prop, 0, 0x1000000, True, AnyPropertyType, &type,
                                       &format, &n, &after, &chunk) != Success)
                    break;
                // Only the empty piece sets gotText. A transfer cut off by the deadline leaves it
                // false, so the pieces gathered so far are not returned as if they were the whole
                // text.
                if (n == 0) {
                    if (chunk)
                        XFree(chunk);
                    gotText = true;
                    break;
                }
                bytes.append(reinterpret_cast<const char *>(chunk), static_cast<qsizetype>(n * (format / 8)));
                XFree(chunk);
            }
        } else if (data && format == 8) {
            // The constructor copies the bytes, so data can be freed below.
            bytes = QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(n));
            gotText = true;
        }
        if (data)
            XFree(data);
        if (gotText) {
            // Decoding follows the type that was asked for: XA_STRING is Latin-1 by convention.
            const QString text = target == utf8 ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
            if (!text.isEmpty())
                result.text = text;
        }
        break;
    }
    XDestroyWindow(dpy, win);
    x11::closeDisplay(dpy);
    // The asked process owns the selection but gave no text, through refusal, timeout or an empty
    // value. A copy is then allowed unless it is a terminal.
    if (!result.text)
        result.allowsCopy = !terminal;
    return result;
}
