#pragma once
// One XTest playback on a connection of its own. See KeyPostSession for the rules.

#include "platform/KeyPostSession.h"

#include <QString>

struct _XDisplay;

class X11KeyPostSession : public KeyPostSession
{
public:
    explicit X11KeyPostSession(const QString &displayName = {});
    ~X11KeyPostSession() override;

    PlatformResult post(quint16 keyCode, bool down, quint64 flags) override;
    void releaseAll() override;
    QList<quint16> heldKeys() const override;

private:
    PlatformResult connectionError() const;
    int xKeycodeFor(quint16 keyCode);
    void sendKey(int xKeycode, bool down);
    // Brings the held modifiers to exactly `flags` (only the four modifier bits count);
    // `except` is a modifier flag that must not be released (the key being pressed).
    void syncModifiers(quint64 flags, quint64 except, bool pressMissing);

    _XDisplay *m_dpy = nullptr;
    QList<quint16> m_held;      // stored codes, in order of pressing
    QList<int> m_heldX;         // their X key codes
    bool m_releasedSinceLastPost = true;
};
