#pragma once
#include <QImage>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "media/VideoFrameSurface.h"
#include "platform/LoopingVideo.h"

// When each picture of a looping video shows, in milliseconds from the first: the steps
// between the file's own times, so a file whose times do not start at 0 shows its first
// picture at once; each pass one picture's time after the last picture of the one before;
// and a step that goes back or jumps far ahead (damaged times) held to at most a second,
// so that no picture keeps the video waiting. A picture's own time (`frameMs`, from the
// file) is held between 1 ms and a second as well.
class PictureTimeline
{
public:
    static constexpr qint64 LongestStepMs = 1000;
    explicit PictureTimeline(qint64 frameMs)
        : m_frameMs(std::clamp<qint64>(frameMs, 1, LongestStepMs))
    {
    }
    // The time of the next picture, at `ms` in the file; `first` for the file's first
    // picture (again, after a loop).
    qint64 next(qint64 ms, bool first);
    // How many times the file started again from its beginning.
    int loops() const { return m_loops; }

private:
    qint64 m_frameMs;
    qint64 m_at = -1;
    qint64 m_lastMs = 0;
    int m_loops = 0;
};

// The looping video, decoded by libvpx on a thread of its own. That thread decodes a
// picture, waits until it is due, converts the parts that differ from the one before and
// hands them over; the GUI thread hears of a picture only when it changed something, so a
// still scene costs it nothing. Silent: only the video track is read.
class VpxLoopingVideo : public VideoFrameSurface, public LoopingVideo
{
    Q_OBJECT
public:
    VpxLoopingVideo(QWidget *parent, FailureHandler onFailure);
    ~VpxLoopingVideo() override;

    QWidget *widget() override { return this; }
    void play(const QString &resourcePath) override;
    void pause() override;
    void stop() override;
    void clear() override { VideoFrameSurface::clear(); }
    void setCornerRadius(qreal radius) override { VideoFrameSurface::setCornerRadius(radius); }

    // Whether a file is open and playing (not paused, stopped or failed).
    bool isPlaying() const;
    // Whether the decoding thread, paused, waits for play() (it shows nothing more until
    // then).
    bool isWaitingForResume() const;
    // The time in the file of the last picture shown, and how often the file started
    // again from its beginning since play().
    qint64 positionMs() const { return m_position.load(); }
    int loops() const { return m_loops.load(); }
    // How many pictures came due since play() (shown, or the same as the one before).
    int pictures() const { return m_pictures.load(); }

private:
    using Clock = std::chrono::steady_clock;
    void run(QByteArray file, quint64 generation);
    void takePicture();
    void fail(const QString &reason);

    FailureHandler m_onFailure;
    QString m_path;
    std::thread m_thread;
    quint64 m_generation = 0; // which play() the thread's messages belong to

    // Shared with the decoding thread, under m_lock.
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_stopping = false;
    bool m_paused = false;
    Clock::time_point m_pausedAt;
    Clock::time_point m_start;      // when the file's time 0 of the current pass shows
    QImage m_shared;                // the newest picture, converted
    QRect m_pending;                // its part the GUI thread has not taken yet
    bool m_posted = false;          // a call to takePicture() is on its way
    bool m_running = false;         // the thread has not given up on the file
    bool m_waitingForResume = false; // the thread waits, paused

    std::atomic<qint64> m_position{0};
    std::atomic<int> m_loops{0};
    std::atomic<int> m_pictures{0};
};
