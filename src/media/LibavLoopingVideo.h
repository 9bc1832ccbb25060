#pragma once
#include <QImage>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "media/VideoFrameSurface.h"
#include "platform/LoopingVideo.h"

// The looping video, decoded by libavcodec on a thread of its own. That thread decodes a
// picture, waits until it is due, converts the parts that differ from the one before and
// hands them over; the GUI thread hears of a picture only when it changed something, so a
// still scene costs it nothing. Silent: only the video track is read.
class LibavLoopingVideo : public VideoFrameSurface, public LoopingVideo
{
    Q_OBJECT
public:
    LibavLoopingVideo(QWidget *parent, FailureHandler onFailure);
    ~LibavLoopingVideo() override;

    QWidget *widget() override { return this; }
    void play(const QString &resourcePath) override;
    void pause() override;
    void stop() override;
    void clear() override { VideoFrameSurface::clear(); }

    // Whether a file is open and playing (not paused, stopped or failed).
    bool isPlaying() const;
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

    std::atomic<qint64> m_position{0};
    std::atomic<int> m_loops{0};
    std::atomic<int> m_pictures{0};
};
