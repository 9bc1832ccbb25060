#pragma once
#include <QPointer>
#include <QString>
#include <QWidget>

#include "platform/LoopingVideo.h"

class QLabel;
class QWindow;

// One of the manual's silent videos, playing in a loop. When the resource is missing, or
// the media backend cannot play it, the view shows its accessibility label instead. The
// player (and the media module behind it) is made once the view's window is on the screen
// and drawn, and pauses while the view is hidden or its window is minimised: a manual page
// built but never seen, a closed manual window or a minimised one costs no decoding (the
// first two no media libraries either), and loading the media libraries never keeps a
// window that is just being shown from being drawn. A minimised window's widgets stay
// visible to Qt, so the view follows its window's state itself: a video loaded, or a page
// shown, into a minimised window waits for the window to be restored.
class LoopingManualVideoView : public QWidget
{
    Q_OBJECT
public:
    // makeVideo: the media module's factory by default (LoopingVideoModule::shared()).
    LoopingManualVideoView(const QString &resourceName, const QString &accessibilityLabel,
                           QWidget *parent = nullptr, LoopingVideoFactory makeVideo = {});
    ~LoopingManualVideoView() override;

    // Loads the named video; the same name again only resumes playback.
    void loadVideo(const QString &resourceName);
    void stopPlayback();

    QString currentResourceName() const { return m_currentResourceName; }
    // Whether the named video is among the program's resources.
    bool hasResource() const { return m_hasResource; }
    bool isShowingLabel() const;
    // The video being played; none before the view is first shown, after a failure, or
    // without a resource.
    LoopingVideo *video() const { return m_video && m_playing ? m_videoObject : nullptr; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString resourcePath() const;
    void startPlayback();
    void startPlaybackSoon();
    // On the screen again: the player there resumes, or playback starts.
    void resumeOrStart();
    void pausePlayback();
    // Shown, in a window that is not minimised.
    bool isOnScreen() const;
    // Follows the state changes of the window the view is in now.
    void watchTopLevel();
    void fallBackToLabel(const QString &reason);

    LoopingVideoFactory m_makeVideo;
    QString m_label;
    QString m_currentResourceName;
    bool m_hasResource = false;
    bool m_failed = false;
    bool m_playing = false;
    // Shown before its player exists, in a window not on the screen yet: the player is
    // made after that window's first expose.
    QPointer<QWindow> m_waitingFor;
    // The video widget, made at the first playback; m_videoObject lives as long as it.
    QPointer<QWidget> m_video;
    LoopingVideo *m_videoObject = nullptr;
    QLabel *m_placeholder = nullptr;
    QPointer<QWidget> m_topLevel;
};
