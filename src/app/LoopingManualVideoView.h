#pragma once
#include <QPointer>
#include <QString>
#include <QWidget>

class QMediaPlayer;
class QVideoWidget;
class QLabel;

// A silent video of the program's resources that plays in a loop (back to the start at
// its end). When the resource is missing the view shows its accessibility label instead.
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
    bool isPlayingResource() const { return m_player != nullptr; }

private:
    QString m_label;
    QString m_currentResourceName;
    QMediaPlayer *m_player = nullptr;
    QVideoWidget *m_video = nullptr;
    QLabel *m_placeholder = nullptr;
};
