#pragma once
// MouseWakeWatch on X11: a passive grab of the wake button on the root window (synchronous
// for the pointer, so a press can still be handed to the application underneath with
// ReplayPointer), drags and the release through the active grab that follows, and a plain
// click replayed through XTest with the grab lifted for that moment.

#include "platform/MouseWakeWatch.h"
#include "platform/x11/X11InputConnection.h"

class X11MouseWakeWatch : public MouseWakeWatch, private X11InputConnection::Listener
{
    Q_OBJECT
public:
    explicit X11MouseWakeWatch(X11InputConnection &connection, QObject *parent = nullptr);
    ~X11MouseWakeWatch() override;

    PlatformResult start(int storedButtonNumber) override;
    void stop() override;
    bool isActive() const override;
    int buttonNumber() const override;
    void setPressFilter(PressFilter filter) override;
    PlatformResult replayClick() override;

    // True while a captured press is held (between pressed() and released()).
    bool isPressHeld() const { return m_held; }

private:
    void handleXEvent(void *xevent) override;
    void connectionLost() override;
    bool grab(int x11Button);
    void ungrab(int x11Button);

    X11InputConnection &m_conn;
    PressFilter m_filter;
    int m_stored = 0;
    int m_x11Button = 0;
    bool m_held = false;
    bool m_canReplay = false;
};
