#include "app/LoopingManualVideoView.h"

#include <QFile>
#include <QLabel>
#include <QMediaPlayer>
#include <QStackedLayout>
#include <QUrl>
#include <QVideoWidget>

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

void LoopingManualVideoView::loadVideo(const QString &resourceName)
{
    if (m_currentResourceName == resourceName && !resourceName.isEmpty()) {
        if (m_player)
            m_player->play();
        return;
    }
    stopPlayback();
    m_currentResourceName = resourceName;
    const QString path = QStringLiteral(":/manual/") + resourceName + QStringLiteral(".mp4");
    auto *layout = static_cast<QStackedLayout *>(this->layout());
    if (!QFile::exists(path)) {
        layout->setCurrentWidget(m_placeholder);
        return;
    }
    if (!m_video) {
        m_video = new QVideoWidget(this);
        m_video->setAspectRatioMode(Qt::KeepAspectRatioByExpanding);
        m_video->setAccessibleName(m_label);
        layout->addWidget(m_video);
    }
    m_player = new QMediaPlayer(this);   // no audio output: silent
    m_player->setVideoOutput(m_video);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus s) {
        if (s == QMediaPlayer::EndOfMedia)
            restartPlayback();
    });
    m_player->setSource(QUrl(QStringLiteral("qrc") + path));
    layout->setCurrentWidget(m_video);
    m_player->play();
}

void LoopingManualVideoView::restartPlayback()
{
    if (!m_player)
        return;
    m_player->setPosition(0);
    m_player->play();
}

void LoopingManualVideoView::stopPlayback()
{
    if (m_player) {
        m_player->stop();
        m_player->deleteLater();
        m_player = nullptr;
    }
    m_currentResourceName.clear();
}
