#pragma once
// Posts synthetic key events to the application in front. Thread-safe: each session may live
// on its own thread (playback runs off the main thread).

#include "platform/KeyPostSession.h"
#include "platform/PlatformResult.h"

#include <memory>

class KeyPoster
{
public:
    virtual ~KeyPoster() = default;
    // Whether keys can be posted at all (display present, synthetic input offered).
    virtual PlatformResult availability() const = 0;
    // A new playback session; never null (a session without a display fails every post).
    virtual std::unique_ptr<KeyPostSession> openSession() = 0;
};
