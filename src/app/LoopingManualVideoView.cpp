#include "app/LoopingManualVideoView.h"

#include <QFile>
#include <QLabel>
#include <QMediaPlayer>
#include <QStackedLayout>
#include <QUrl>
#include <QVideoSink>

#include "app/ManualVideoSurface.h"
#include "app/UserManualMediaFrame.h"

LoopingManualVideoView::LoopingManualVideoView(const QString &resourceName,
                                               const QString &accessibilityLabel, QWidget *parent)
    : QWidget(parent)
    , m_label(accessibilityLabel)
{
    setAccessibleName(accessibilityLabel);
    auto *layout = new QStackedLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_placeholder = UserManualMediaFrame::makePlaceholder(accessibilityLabel, this);
    layout->addWidget(m_placeholder);
    loadVideo(resourceName);
}

LoopingManualVideoView::~LoopingManualVideoView()
{
    stopPlayback();
}

QString LoopingManualVideoView::resourcePath() const
{
    return QStringLiteral(":/manual/") + m_currentResourceName + QStringLiteral(".mp4");
}

bool LoopingManualVideoView::isShowingLabel() const
{
    return static_cast<QStackedLayout *>(layout())->currentWidget() == m_placeholder;
}

void LoopingManualVideoView::loadVideo(const QString &resourceName)
{
    if (m_currentResourceName == resourceName && !resourceName.isEmpty()) {
        if (m_player)
            m_player->play();
        return;
    }
    stopPlayback();
    m_currentResourceName = resourceName;
    m_failed = false;
    m_hasResource = !resourceName.isEmpty() && QFile::exists(resourcePath());
    auto *layout = static_cast<QStackedLayout *>(this->layout());
    if (!m_hasResource) {
        layout->setCurrentWidget(m_placeholder);
        return;
    }
    if (!m_video) {
        m_video = new ManualVideoSurface(this);
        m_video->setAccessibleName(m_label);
        layout->addWidget(m_video);
    }
    m_video->clear();
    layout->setCurrentWidget(m_video);
    if (isVisible())
        startPlayer();
}

void LoopingManualVideoView::startPlayer()
{
    if (m_player || !m_hasResource || m_failed)
        return;
    m_player = new QMediaPlayer(this);   // no audio output: silent
    if (!m_player->isAvailable()) {
        // No media backend at all (its plugin is not installed).
        fallBackToLabel(QStringLiteral("no media backend"));
        return;
    }
    m_player->setVideoOutput(m_video->videoSink());
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus s) {
        if (s == QMediaPlayer::EndOfMedia)
            restartPlayback();
        else if (s == QMediaPlayer::InvalidMedia)
            fallBackToLabel(QStringLiteral("the file cannot be decoded"));
    });
    connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error, const QString &text) {
        if (error != QMediaPlayer::NoError)
            fallBackToLabel(text);
    });
    m_player->setSource(QUrl(QStringLiteral("qrc") + resourcePath()));
    m_player->play();
}

void LoopingManualVideoView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_player)
        m_player->play();
    else
        startPlayer();
}

void LoopingManualVideoView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (m_player)
        m_player->pause();
}

void LoopingManualVideoView::restartPlayback()
{
    if (!m_player)
        return;
    m_player->setPosition(0);
    m_player->play();
}

void LoopingManualVideoView::releasePlayer()
{
    if (!m_player)
        return;
    QMediaPlayer *player = m_player;
    m_player = nullptr;
    player->disconnect(this);
    player->stop();
    player->deleteLater();
}

void LoopingManualVideoView::stopPlayback()
{
    releasePlayer();
    m_currentResourceName.clear();
    m_hasResource = false;
}

void LoopingManualVideoView::fallBackToLabel(const QString &reason)
{
    qWarning("Kestavon: the manual's video %s cannot play: %s", qPrintable(m_currentResourceName),
             qPrintable(reason));
    // The name stays loaded, so asking for the same video again does not retry a
    // backend that has just failed on it.
    m_failed = true;
    releasePlayer();
    if (m_video)
        m_video->clear();
    static_cast<QStackedLayout *>(layout())->setCurrentWidget(m_placeholder);
}
