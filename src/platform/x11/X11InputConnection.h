#pragma once
// The X connection of our own that carries input (grabs, XInput2 raw events, XKB state).
// It lives on the main thread; its events are drained when its socket is readable and
// before the event loop sleeps (round trips can pull events into Xlib's queue without the
// socket firing). Listeners get every event; a lost connection is reported once to all of
// them and the socket is no longer watched (no busy loop). A listener that starts watching
// again opens the connection anew (reconnectIfLost), so a connection that the server cut
// off while the desktop goes on can be had back.

#include <QObject>
#include <QPointer>

#include <functional>

struct _XDisplay;
class QSocketNotifier;

class X11InputConnection : public QObject
{
    Q_OBJECT
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        // xevent is an XEvent*; XI2 events arrive with their cookie data already fetched.
        virtual void handleXEvent(void *xevent) = 0;
        // The connection broke; it will not deliver anything again.
        virtual void connectionLost() = 0;
    };

    // What raw XInput2 events a listener needs on the root window.
    enum RawEvent : unsigned { RawKeys = 1, RawButtons = 2, RawMotion = 4 };

    explicit X11InputConnection(const QString &displayName = {}, QObject *parent = nullptr);
    ~X11InputConnection() override;

    // The connection shared by the real services (made on first use).
    static X11InputConnection &shared();

    // Null when no display could be opened or after the connection was lost.
    _XDisplay *display() const;
    bool isConnected() const;
    // Connected, or opened anew after the connection was lost (the lost one is reported to
    // the listeners first). Every listener stopped watching at the loss, so the new
    // connection starts with no raw event or keyboard state wishes; a listener asks again
    // when it starts. False when the display cannot be opened.
    bool reconnectIfLost();
    // The display name it was opened with (empty: $DISPLAY).
    QString displayName() const { return m_displayName; }
    // XInput2 opcode and XKB event base (-1 when missing).
    int xiOpcode() const { return m_xiOpcode; }
    int xkbEventBase() const { return m_xkbEventBase; }

    void addListener(Listener *l);
    void removeListener(Listener *l);
    // Reference-counted wish for raw events; the root selection follows the union.
    void requestRawEvents(unsigned rawEvents);
    void releaseRawEvents(unsigned rawEvents);
    // Asks for XKB state notifications (reference-counted).
    void requestXkbState();
    void releaseXkbState();

    // Reads and dispatches everything queued; returns the number of events handled.
    int drain();
    // Times drain() was entered (lets tests see that a dead connection is left alone).
    quint64 drainCalls() const { return m_drainCalls; }

private:
    void open();
    void onLost();
    void updateRawSelection();
    void updateXkbSelection();

    QString m_displayName;
    _XDisplay *m_dpy = nullptr;
    QSocketNotifier *m_notifier = nullptr;
    QList<Listener *> m_listeners;
    int m_xiOpcode = -1;
    int m_xkbEventBase = -1;
    int m_rawCounts[3] = {0, 0, 0};
    int m_xkbCount = 0;
    bool m_lost = false;
    bool m_draining = false;
    quint64 m_drainCalls = 0;
    QMetaObject::Connection m_aboutToBlock;
};
