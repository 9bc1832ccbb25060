/*
 * Sessions and poster share one log through a shared_ptr, so a session can still write after the
 * poster is gone. A session adds its key events under the log's mutex and tracks which keys it
 * holds, so that releasing or destroying it logs the missing key-ups. Tests read copies of the log
 * through the poster.
 */
#pragma once
// Test double of KeyPoster: every session appends what it posted to one shared, thread-safe
// log, so tests assert "this gesture posted Ctrl+Shift+Z" without a display.

#include "platform/KeyPoster.h"

#include <QMutex>
#include <QMutexLocker>

#include <memory>

struct PostedKey
{
    quint16 keyCode = 0;
    bool down = false;
    quint64 flags = 0;
    bool operator==(const PostedKey &) const = default;
};

class FakeKeyPoster : public KeyPoster
{
public:
    struct Log
    {
        mutable QMutex mutex;
        QList<PostedKey> keys;
        int sessionsOpened = 0;
        int sessionsClosed = 0;
        PlatformResult postResult; // what every post answers
    };

    FakeKeyPoster() : m_log(std::make_shared<Log>()) {}

    PlatformResult availabilityResult;

    PlatformResult availability() const override { return availabilityResult; }
    std::unique_ptr<KeyPostSession> openSession() override
    {
        {
            QMutexLocker lock(&m_log->mutex);
            ++m_log->sessionsOpened;
        }
        return std::make_unique<Session>(m_log);
    }

    // Everything posted so far by all sessions.
    QList<PostedKey> posted() const
    {
        QMutexLocker lock(&m_log->mutex);
        return m_log->keys;
    }
    int sessionsOpened() const
    {
        QMutexLocker lock(&m_log->mutex);
        return m_log->sessionsOpened;
    }
    int sessionsClosed() const
    {
        QMutexLocker lock(&m_log->mutex);
        return m_log->sessionsClosed;
    }
    // Also affects sessions that are already open, since they read the answer from the log at each
    // post.
    void setPostResult(const PlatformResult &r)
    {
        QMutexLocker lock(&m_log->mutex);
        m_log->postResult = r;
    }
    // Drops only the keys; the session counts and the post result stay.
    void clear()
    {
        QMutexLocker lock(&m_log->mutex);
        m_log->keys.clear();
    }

private:
    class Session : public KeyPostSession
    {
    public:
        explicit Session(std::shared_ptr<Log> log) : m_log(std::move(log)) {}
        ~Session() override
        {
            // releaseAll() locks the mutex itself and QMutex is not recursive, so it has to run
            // before the lock below. A session that posted nothing still logs the fixed key-ups.
            if (!m_released) // like the real sessions: nothing left down after the last release
                releaseAll();
            QMutexLocker lock(&m_log->mutex);
            ++m_log->sessionsClosed;
        }
        PlatformResult post(quint16 keyCode, bool down, quint64 flags) override
        {
            QMutexLocker lock(&m_log->mutex);
            // A refused post is neither logged nor counted as held.
            if (!m_log->postResult.ok())
                return m_log->postResult;
            m_log->keys << PostedKey{keyCode, down, flags};
            m_released = false;
            if (down)
                m_held << keyCode;
            else
                m_held.removeAll(keyCode);
            return {};
        }
        void releaseAll() override
        {
            QMutexLocker lock(&m_log->mutex);
            // The last key pressed goes up first: 0 down, 1 down gives 1 up, 0 up.
            for (auto it = m_held.crbegin(); it != m_held.crend(); ++it)
                m_log->keys << PostedKey{*it, false, 0};
            m_held.clear();
            // These four go up at every release, held or not, so a held 56 is logged twice.
            for (quint16 k : {55, 56, 58, 59})
                m_log->keys << PostedKey{k, false, 0};
            m_released = true;
        }
        QList<quint16> heldKeys() const override { return m_held; }

    private:
        std::shared_ptr<Log> m_log;
        QList<quint16> m_held;
        bool m_released = false;
    };

    std::shared_ptr<Log> m_log;
};
