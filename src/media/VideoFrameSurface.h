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
    bool hasFrame() const { return !m_source.isNull(); }
    void clear();

    // The picture of one decoded frame, converted on the processor. Qt's own conversion
    // goes through a graphics context: its first use takes over a second on a server
    // without hardware acceleration, and the media backend, which waits for each frame
    // to be taken, gives up on the stream meanwhile.
    static QImage imageFromFrame(const QVideoFrame &frame);
    // The same into an image of the caller's, reusing its memory when it is already an
    // unshared picture of that size. False (and `into` unchanged) for a frame with no picture.
    static bool convertFrame(const QVideoFrame &frame, QImage &into);
    // The picture scaled (smoothly) to cover a widget of `size` at `ratio` device pixels per
    // point, with its aspect ratio kept, centred and the overflow cut off: an RGB32 image
    // of the widget's size in device pixels. Reuses the memory of `into` as above.
    static void scaleToCover(const QImage &source, QImage &into, const QSize &size, qreal ratio);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVideoSink *m_sink = nullptr;
    QImage m_source;  // the last frame, as decoded
    QImage m_scaled;  // the same as shown
    bool m_scaledIsCurrent = false;  // m_scaled shows m_source at m_scaledSize and m_scaledRatio
    QSize m_scaledSize;
    qreal m_scaledRatio = 0;
};
