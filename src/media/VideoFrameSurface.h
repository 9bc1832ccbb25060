#pragma once
#include <QImage>
#include <QWidget>

class QVideoFrame;
class QVideoSink;

// Paints the frames of a video into an ordinary widget, scaled to fill it (aspect ratio
// kept, overflow clipped). An ordinary painted widget rather than a native video window:
// it follows a rounded frame and sliding pages, and works on any X server,
// with or without OpenGL.
class VideoFrameSurface : public QWidget
{
    Q_OBJECT
public:
    explicit VideoFrameSurface(QWidget *parent = nullptr);

    // Made on first use: the media backend (and the GStreamer libraries behind it) starts
    // with the first sink, so a surface made but never played costs none of it.
    QVideoSink *videoSink();
    // Whether a frame has arrived since the last clear.
    bool hasFrame() const { return !m_frame.isNull(); }
    void clear();

    // The picture of one decoded frame, converted on the processor. Qt's own conversion
    // goes through a graphics context: its first use takes over a second on a server
    // without hardware acceleration, and the media backend, which waits for each frame
    // to be taken, gives up on the stream meanwhile.
    static QImage imageFromFrame(const QVideoFrame &frame);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVideoSink *m_sink = nullptr;
    QImage m_frame;
};
