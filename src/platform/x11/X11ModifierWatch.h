/*
 * Declares a modifier watch that listens on an input connection it does not own.
 */
#pragma once
// ModifierWatch on X11: XKB state notifications (modifier state only, never the keys).

#include "platform/ModifierWatch.h"
#include "platform/x11/X11InputConnection.h"
#include "platform/x11/X11Keyboard.h"

class X11ModifierWatch : public ModifierWatch, private X11InputConnection::Listener
{
    Q_OBJECT
public:
    explicit X11ModifierWatch(X11InputConnection &connection, QObject *parent = nullptr);
    ~X11ModifierWatch() override;

    PlatformResult start() override;
    void stop() override;
    bool isActive() const override;
    quint64 currentFlags() const override;

private:
    void handleXEvent(void *xevent) override;
    void connectionLost() override;

    X11InputConnection &m_conn;
    // Read by start() and replaced when the keyboard mapping changes; currentFlags() uses it only
    // while active.
    x11::ModifierMap m_map;
    bool m_active = false;
    // Flags last signalled, or the baseline from start(); an equal state is not signalled again.
    quint64 m_last = 0;
};
