#pragma once
// PointerMotionWatch on X11: XInput2 raw motion on the root window (seen whatever window is
// under the pointer and while buttons are held); the position is asked of the server.

#include "platform/PointerMotionWatch.h"
#include "platform/x11/X11InputConnection.h"

class X11PointerMotionWatch : public PointerMotionWatch, private X11InputConnection::Listener
{
    Q_OBJECT
public:
    explicit X11PointerMotionWatch(X11InputConnection &connection, QObject *parent = nullptr);
    ~X11PointerMotionWatch() override;

    PlatformResult start() override;
    void stop() override;
    bool isActive() const override;

private:
    void handleXEvent(void *xevent) override;
    void connectionLost() override;

    X11InputConnection &m_conn;
    bool m_active = false;
    int m_lastX = -1, m_lastY = -1;
};
