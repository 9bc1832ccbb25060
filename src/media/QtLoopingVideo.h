#pragma once
#include "platform/LoopingVideo.h"
#include "media/VideoFrameSurface.h"

class QMediaPlayer;

// The looping video through Qt Multimedia. The player is made at the first play() and
// plays without an audio output (silent).
class QtLoopingVideo : public VideoFrameSurface, public LoopingVideo
{
    Q_OBJECT
public:
    QtLoopingVideo(QWidget *parent, FailureHandler onFailure);
    ~QtLoopingVideo() override;

    QWidget *widget() override { return this; }
    void play(const QString &resourcePath) override;
    void pause() override;
    void stop() override;
    void clear() override { VideoFrameSurface::clear(); }

    // The current player; none before the first play(), after stop() or after a failure.
    QMediaPlayer *player() const { return m_player; }

private:
    void fail(const QString &reason);

    FailureHandler m_onFailure;
    QString m_path;
    QMediaPlayer *m_player = nullptr;
};
