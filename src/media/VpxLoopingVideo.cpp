#include "media/VpxLoopingVideo.h"

#include <QFile>
#include <QMetaObject>

#include <pthread.h>

#include "media/VideoDecoder.h"

namespace {

// Later than this behind its time (the machine was busy or asleep), a video does not
// hurry through the pictures it missed: it goes on from the one due now.
constexpr std::chrono::milliseconds MostBehind(250);

} // namespace

qint64 PictureTimeline::next(qint64 ms, bool first)
{
    if (m_at < 0) {
        m_at = 0;
    } else if (first) {
        m_at += m_frameMs;
        ++m_loops;
    } else {
        m_at += std::clamp<qint64>(ms - m_lastMs, 0, LongestStepMs);
    }
    m_lastMs = ms;
    return m_at;
}

VpxLoopingVideo::VpxLoopingVideo(QWidget *parent, FailureHandler onFailure)
    : VideoFrameSurface(parent)
    , m_onFailure(std::move(onFailure))
{
}

VpxLoopingVideo::~VpxLoopingVideo()
{
    // No failure is reported from a video going away.
    m_onFailure = nullptr;
    stop();
}

void VpxLoopingVideo::play(const QString &resourcePath)
{
    if (m_thread.joinable() && resourcePath == m_path) {
        std::lock_guard lock(m_lock);
        if (m_paused) {
            m_start += Clock::now() - m_pausedAt;
            m_paused = false;
            m_wake.notify_all();
        }
        return;
    }
    stop();
    m_path = resourcePath;
    QFile file(resourcePath);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    m_position = 0;
    m_loops = 0;
    m_pictures = 0;
    {
        std::lock_guard lock(m_lock);
        m_stopping = false;
        m_paused = false;
        m_running = true;
        m_pending = QRect();
    }
    const quint64 generation = ++m_generation;
    m_thread = std::thread([this, generation, bytes = std::move(bytes)]() mutable { run(std::move(bytes), generation); });
}

void VpxLoopingVideo::pause()
{
    // Nothing playing, nothing to pause: the next play() starts playing.
    if (!m_thread.joinable())
        return;
    std::lock_guard lock(m_lock);
    if (!m_paused) {
        m_paused = true;
        m_pausedAt = Clock::now();
    }
}

void VpxLoopingVideo::stop()
{
    m_path.clear();
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard lock(m_lock);
        m_stopping = true;
        m_wake.notify_all();
    }
    // Quick: the thread waits on m_wake between pictures and decodes one in a few
    // milliseconds.
    m_thread.join();
    std::lock_guard lock(m_lock);
    m_stopping = false;
    m_paused = false;
    m_running = false;
    m_pending = QRect();
    ++m_generation;
}

bool VpxLoopingVideo::isWaitingForResume() const
{
    std::lock_guard lock(m_lock);
    return m_waitingForResume;
}

bool VpxLoopingVideo::isPlaying() const
{
    std::lock_guard lock(m_lock);
    return m_thread.joinable() && m_running && !m_paused;
}

void VpxLoopingVideo::run(QByteArray file, quint64 generation)
{
    pthread_setname_np(pthread_self(), "kestavon-video");
    auto failed = [this, generation](const QString &reason) {
        {
            std::lock_guard lock(m_lock);
            m_running = false;
        }
        QMetaObject::invokeMethod(
            this,
            [this, generation, reason] {
                // A failure of a file played before the one playing now is nobody's concern.
                if (generation == m_generation)
                    fail(reason);
            },
            Qt::QueuedConnection);
    };
    VideoDecoder decoder(std::move(file));
    if (const QString error = decoder.open(); !error.isEmpty()) {
        failed(error);
        return;
    }
    {
        std::lock_guard lock(m_lock);
        m_start = Clock::now();
        // Paused while the file was opened: the first picture is due once resumed.
        if (m_paused)
            m_pausedAt = m_start;
    }
    QByteArray planes; // the decoded planes of the picture m_shared shows
    PictureTimeline timeline(decoder.frameMs());
    for (;;) {
        QString error;
        const std::optional<VideoDecoder::Frame> frame = decoder.next(&error);
        if (!frame) {
            failed(error);
            return;
        }
        const std::chrono::milliseconds at(timeline.next(frame->ms, frame->first));

        std::unique_lock lock(m_lock);
        for (;;) {
            if (m_stopping)
                return;
            if (m_paused) {
                m_waitingForResume = true;
                m_wake.wait(lock);
                m_waitingForResume = false;
                continue;
            }
            const Clock::time_point due = m_start + at;
            const Clock::time_point now = Clock::now();
            if (now >= due) {
                if (now - due > MostBehind)
                    m_start += now - due;
                break;
            }
            m_wake.wait_until(lock, due);
        }
        const std::optional<QRect> changed = convertFrame(frame->picture, m_shared, &planes);
        // The position before the count, so that whoever reads the count first sees a
        // position of the pass counted.
        m_position = frame->ms;
        m_loops = timeline.loops();
        ++m_pictures;
        if (!changed || changed->isEmpty())
            continue;
        m_pending |= *changed;
        if (!m_posted) {
            m_posted = true;
            QMetaObject::invokeMethod(this, &VpxLoopingVideo::takePicture, Qt::QueuedConnection);
        }
    }
}

void VpxLoopingVideo::takePicture()
{
    std::lock_guard lock(m_lock);
    m_posted = false;
    if (m_pending.isEmpty())
        return;
    showArea(m_shared, m_pending);
    m_pending = QRect();
}

void VpxLoopingVideo::fail(const QString &reason)
{
    stop();
    VideoFrameSurface::clear();
    if (m_onFailure)
        m_onFailure(reason);
}
