#pragma once
#include <QString>
#include <QWidget>

class QMediaPlayer;
class QLabel;
class ManualVideoSurface;

// A silent video of the program's resources that plays in a loop (back to the start at
// its end). When the resource is missing, or the media backend cannot play it, the view
// shows its accessibility label instead. The player is made when the view is first shown
// and pauses while it is hidden: a manual page built but never seen, or a closed manual
// window, costs no decoding.
class LoopingManualVideoView : public QWidget
{
    Q_OBJECT
public:
    LoopingManualVideoView(const QString &resourceName, const QString &accessibilityLabel,
                           QWidget *parent = nullptr);
    ~LoopingManualVideoView() override;

    // Loads the named video; the same name again only resumes playback.
    void loadVideo(const QString &resourceName);
    void stopPlayback();
    void restartPlayback();

    QString currentResourceName() const { return m_currentResourceName; }
    // Whether the named video is among the program's resources.
    bool hasResource() const { return m_hasResource; }
    bool isShowingLabel() const;
    // The current player; none before the view is shown, after a failure, or without a
    // resource.
    QMediaPlayer *player() const { return m_player; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QString resourcePath() const;
    void startPlayer();
    void releasePlayer();
    void fallBackToLabel(const QString &reason);

    QString m_label;
    QString m_currentResourceName;
    bool m_hasResource = false;
    bool m_failed = false;
    QMediaPlayer *m_player = nullptr;
    ManualVideoSurface *m_video = nullptr;
    QLabel *m_placeholder = nullptr;
};
