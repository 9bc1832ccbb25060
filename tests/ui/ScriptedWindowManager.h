#pragma once
// A window manager a test drives step by step, on an X server of its own (Xvfb without
// openbox): it frames the windows that ask to be mapped only when the test says so, and
// in the order a real one does in its own time, so that a test sees what a program makes
// of a frame that is told late. It serves its X connection from the Qt event loop of the
// test (a socket notifier), so it answers while the test waits for a helper's output.
//
// What it announces: _NET_SUPPORTED (with _NET_FRAME_EXTENTS and _NET_WORKAREA),
// _NET_SUPPORTING_WM_CHECK and _NET_WORKAREA (workArea). A window's position a client asks
// for is where its client area goes (Qt asks with static gravity); frames have the sides
// given (screen pixels).
#include <QHash>
#include <QList>
#include <QMargins>
#include <QRect>
#include <QString>

#include <memory>

class QSocketNotifier;

namespace kvtest {

class ScriptedWindowManager
{
public:
    ScriptedWindowManager(const QString &display, const QRect &workArea, const QMargins &frame);
    ~ScriptedWindowManager();
    ScriptedWindowManager(const ScriptedWindowManager &) = delete;
    ScriptedWindowManager &operator=(const ScriptedWindowManager &) = delete;

    // Connects and takes the root window's redirection; false (see error()) when another
    // window manager runs or the display cannot be reached.
    bool start();
    QString error() const { return m_error; }

    // Client windows that asked to be mapped and wait for the test, oldest first.
    QList<unsigned long> waitingToMap() const { return m_waiting; }

    // The first half of framing, as a window manager under load may leave it for a while:
    // the client is reparented into a frame at the screen's top-left corner, at the
    // frame's top-left corner too (its place in the frame not laid out yet), and told that
    // place; nothing is mapped and no _NET_FRAME_EXTENTS is set.
    void beginFraming(unsigned long client);
    // The second half: _NET_FRAME_EXTENTS is set, the frame goes round the place the
    // client asked for, the client to its place in the frame, both are mapped, and the
    // client is told its place.
    void finishFraming(unsigned long client);
    // A window manager that draws its frame without reparenting and tells it late: the
    // client is mapped where it asked, with no frame told.
    void mapUnframed(unsigned long client);
    // ... and later the frame it draws around it, with no other event.
    void tellFrame(unsigned long client);

    // The frame round the client on the screen (screen pixels, read from the server).
    QRect frameOf(unsigned long client);

private:
    struct Client;
    void serve();
    void handleEvent(void *event);
    void configure(unsigned long window, Client &client);
    void tellPlace(unsigned long window, const QRect &place);

    QString m_displayName;
    QRect m_workArea;
    QMargins m_frame;
    QString m_error;
    void *m_display = nullptr;
    unsigned long m_root = 0;
    unsigned long m_check = 0;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QHash<unsigned long, Client *> m_clients;
    QList<unsigned long> m_waiting;
};

} // namespace kvtest
