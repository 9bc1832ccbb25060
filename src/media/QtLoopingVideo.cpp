/*
 * Loops one resource video through a QMediaPlayer that draws into the surface's video sink. play()
 * builds a player for a new path, and its signals either rewind it or end in fail(). Replacing,
 * failing and destroying all let the player go through stop().
 */
#include "media/QtLoopingVideo.h"

#include <QMediaPlayer>
#include <QUrl>
#include <QVideoSink>

QtLoopingVideo::QtLoopingVideo(QWidget *parent, FailureHandler onFailure)
    : VideoFrameSurface(parent)
    , m_onFailure(std::move(onFailure))
{
}

QtLoopingVideo::~QtLoopingVideo()
{
    // No failure is reported from a video going away.
    m_onFailure = nullptr;
    stop();
}

void QtLoopingVideo::play(const QString &resourcePath)
{
    // The path already loaded resumes where pause() left it, without a reload.
    if (m_player && resourcePath == m_path) {
        m_player->play();
        return;
    }
    // Must come before the path is stored, since stop() clears m_path.
    stop();
    m_path = resourcePath;
    m_player = new QMediaPlayer(this);
    if (!m_player->isAvailable()) {
        // No media backend at all (its plugin is not installed).
        fail(QStringLiteral("no media backend"));
        return;
    }
    m_player->setVideoOutput(videoSink());
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus s) {
        if (s == QMediaPlayer::EndOfMedia) {
            m_player->setPosition(0);
            m_player->play();
        } else if (s == QMediaPlayer::InvalidMedia) {
            fail(QStringLiteral("the file cannot be decoded"));
        }
    });
    connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error, const QString &text) {
        if (error != QMediaPlayer::NoError)
            fail(text);
    });
    // The path has to bring its own colon: ":/a.webm" becomes "qrc:/a.webm".
    m_player->setSource(QUrl(QStringLiteral("qrc") + resourcePath));
    m_player->play();
}

void QtLoopingVideo::pause()
{
    if (m_player)
        m_player->pause();
}

void QtLoopingVideo::stop()
{
    m_path.clear();
    if (!m_player)
        return;
    QMediaPlayer *player = m_player;
    // Forgotten and disconnected before it is stopped, so no late signal reaches the lambdas,
    // which use m_player unchecked.
    m_player = nullptr;
    player->disconnect(this);
    player->stop();
    // Not at once: this may run inside one of the player's own signals.
    player->deleteLater();
}

void QtLoopingVideo::fail(const QString &reason)
{
    // Everything is reset before the handler runs, so a play() from there starts afresh, even with
    // the same path.
    stop();
    VideoFrameSurface::clear();
    if (m_onFailure)
        m_onFailure(reason);
}
