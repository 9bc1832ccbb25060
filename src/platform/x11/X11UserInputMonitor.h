#pragma once
// UserInputMonitor on X11: XInput2 raw keys, buttons (the scroll wheel included) and motion
// with a button held, minus the keys our own sessions posted.

#include "platform/UserInputMonitor.h"
#include "platform/x11/X11InputConnection.h"

class X11UserInputMonitor : public UserInputMonitor, private X11InputConnection::Listener
{
    Q_OBJECT
public:
    explicit X11UserInputMonitor(X11InputConnection &connection, QObject *parent = nullptr);
    ~X11UserInputMonitor() override;

    PlatformResult start() override;
    void stop() override;
    bool hasInput() const override;

private:
    void handleXEvent(void *xevent) override;
    void connectionLost() override;
    void seen();

    X11InputConnection &m_conn;
    bool m_active = false;
    bool m_seen = false;
    int m_buttonsDown = 0;
};
