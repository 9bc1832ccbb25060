#pragma once
// KeyRecorderTap on X11: while recording, the keyboard is grabbed (keys do not reach the
// application in front) and the keys are read as XInput2 raw key events; the flags come
// from the modifier keys held, followed through the same raw events.

struct _XDisplay;

#include "platform/KeyRecorderTap.h"
#include "platform/x11/X11InputConnection.h"
#include "platform/x11/X11Keyboard.h"

#include <QSet>

class X11KeyRecorderTap : public KeyRecorderTap, private X11InputConnection::Listener
{
    Q_OBJECT
public:
    explicit X11KeyRecorderTap(X11InputConnection &connection, QObject *parent = nullptr);
    ~X11KeyRecorderTap() override;

    PlatformResult start() override;
    void stop() override;
    bool isRecording() const override;

private:
    void handleXEvent(void *xevent) override;
    void connectionLost() override;
    quint64 heldFlags() const;

    X11InputConnection &m_conn;
    x11::ModifierMap m_map;
    QSet<int> m_heldModifiers; // X key codes of modifier keys down
    _XDisplay *m_grabDpy = nullptr; // holds the keyboard grab while recording
    bool m_recording = false;
};
