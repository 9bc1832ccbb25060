#include "app/ManualVideoSurface.h"

#include <QPainter>
#include <QVideoFrame>
#include <QVideoSink>

ManualVideoSurface::ManualVideoSurface(QWidget *parent)
    : QWidget(parent)
    , m_sink(new QVideoSink(this))
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    connect(m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &frame) {
        // An invalid frame arrives when the player stops; keep the last picture then, so
        // a restart from the beginning does not flash the empty frame.
        if (!frame.isValid())
            return;
        const QImage image = frame.toImage();
        if (image.isNull())
            return;
        m_frame = image;
        update();
    });
}

void ManualVideoSurface::clear()
{
    m_frame = QImage();
    update();
}

void ManualVideoSurface::paintEvent(QPaintEvent *)
{
    if (m_frame.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF target = QSizeF(m_frame.size()).scaled(size(), Qt::KeepAspectRatioByExpanding);
    const QRectF r((width() - target.width()) / 2, (height() - target.height()) / 2, target.width(),
                   target.height());
    p.drawImage(r, m_frame, QRectF(m_frame.rect()));
}
