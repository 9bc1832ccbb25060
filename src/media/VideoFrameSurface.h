#pragma once
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QRegion>

#include <optional>
#include <QWidget>

class QPainter;


// Paints the frames of a video into an ordinary widget, scaled to fill it (aspect ratio
// kept, overflow clipped), with rounded corners of its own when asked. An ordinary painted
// widget rather than a native video window: it follows sliding pages, and works on any X
// server, with or without OpenGL.
class VideoFrameSurface : public QWidget
{
    Q_OBJECT
public:
    explicit VideoFrameSurface(QWidget *parent = nullptr);

    // A decoded 4:2:0 picture as the decoder holds it: the luma plane, and U and V at half
    // the size, each `uvStep` bytes apart within a row (1 for planes of their own, 2 for
    // one plane of both interleaved).
    struct YuvPicture
    {
        int width = 0;
        int height = 0;
        const uchar *y = nullptr;
        qsizetype yStride = 0;
        const uchar *u = nullptr;
        const uchar *v = nullptr;
        qsizetype uStride = 0;
        qsizetype vStride = 0;
        int uvStep = 1;
    };
    // Shows a decoded picture: converts what changed since the last one and repaints that.
    void showFrame(const YuvPicture &picture);
    // Shows the given area of `picture` (an RGB32 picture made by convertFrame; all of it
    // when its size differs from the one shown) and repaints it.
    void showArea(const QImage &picture, QRect area);
    // Whether a picture was shown since the last clear.
    bool hasFrame() const { return !m_source.isNull(); }
    // The picture shown, as decoded (before it is scaled to the widget).
    QImage picture() const { return m_source; }
    void clear();
    // Rounds the widget's corners (in points; 0 for square ones): outside the curve the
    // colour behind the widget shows (its nearest ancestor that fills its background).
    void setCornerRadius(qreal radius);
    qreal cornerRadius() const { return m_cornerRadius; }

    // The picture of one decoded frame, converted on the processor (BT.601, limited range).
    static QImage imageFromFrame(const YuvPicture &picture);
    // The same into an image of the caller's, reusing its memory when it is already an
    // unshared picture of that size. With `previous` (kept by the caller between frames:
    // the decoded planes of the picture in `into`), only the parts of rows that differ
    // from that picture are converted. Returns the area that changed, in whole pairs of
    // rows and columns (empty for the same picture again, all of it for a first one);
    // nullopt, with `into` unchanged, for an empty picture.
    static std::optional<QRect> convertFrame(const YuvPicture &picture, QImage &into,
                                             QByteArray *previous = nullptr);
    // The rectangle a picture of that size covers in a widget of `size`, centred, with its
    // aspect ratio kept (the overflow is cut off).
    static QRectF coverRect(const QSize &picture, const QSize &size);
    // The part of the widget that shows an area of the picture, once scaled to cover it.
    static QRect areaOnWidget(const QSize &picture, const QSize &size, const QRect &area);
    // The picture scaled (smoothly) to cover a widget of `size` at `ratio` device pixels
    // per point: an RGB32 image of the widget's size in device pixels. With `area` (in the
    // widget's points) only that part is drawn anew, when `into` already is such an image.
    static void scaleToCover(const QImage &source, QImage &into, const QSize &size, qreal ratio,
                             const QRect &area = {});

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void repaintArea(const QRect &area);
    QColor colourBehind() const;
    void paintCorners(QPainter &painter, const QRegion &region, qreal ratio);
    static QRect toDevice(const QRect &rect, qreal ratio);

    QImage m_source;  // the last frame, as decoded
    QImage m_scaled;  // the same as shown
    QByteArray m_decodedPlanes; // the decoded frame m_source shows, to compare the next with
    QRect m_scaledDirty;        // where m_scaled does not show m_source yet
    QSize m_scaledSize;         // the widget's size and ratio m_scaled was made for
    qreal m_scaledRatio = 0;

    // The corners painted over the picture, made for one size, ratio and colour behind.
    struct CornerKey
    {
        QSize size;
        qreal ratio = 0;
        QRgb colour = 0;
        qreal radius = 0;
        bool operator==(const CornerKey &) const = default;
    };
    qreal m_cornerRadius = 0;
    CornerKey m_cornerKey;
    QImage m_corners[4];
};
