/*
 * Builds the framed picture area of a manual page. The constructor picks a video view, a scaled
 * image or a text placeholder and puts it in a stacked layout without margins, so it fills the
 * frame over the background that paintEvent() draws. m_hasMedia records whether the medium was
 * found, and m_masked is set for a loaded image alone, which makes resizeEvent() cut the widget to
 * rounded corners.
 */
#include "ui/ProgramResources.h"
#include "app/UserManualMediaFrame.h"

#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRegion>
#include <QStackedLayout>

#include <cmath>

#include "app/LoopingManualVideoView.h"
#include "app/UserManualPage.h"

namespace {
// Scales the image to fill the frame, keeping its aspect ratio and clipping the overflow.
class FillImage : public QWidget
{
public:
    FillImage(QPixmap pixmap, const QString &label, QWidget *parent)
        : QWidget(parent)
        , m_pixmap(std::move(pixmap))
    {
        setAccessibleName(label);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setRenderHint(QPainter::Antialiasing);
        // Scaling by the larger ratio covers the widget, and centring gives the overflow equal
        // halves, which the widget's edges cut: a 1000 by 500 image in 660 by 360 becomes 720 by
        // 360, drawn from x = -30.
        const QSizeF target = QSizeF(m_pixmap.size()).scaled(size(), Qt::KeepAspectRatioByExpanding);
        const QRectF r((width() - target.width()) / 2, (height() - target.height()) / 2,
                       target.width(), target.height());
        p.drawPixmap(r, m_pixmap, QRectF(m_pixmap.rect()));
    }

private:
    QPixmap m_pixmap;
};
} // namespace

UserManualMediaFrame::UserManualMediaFrame(const UserManualPage &page, QWidget *parent,
                                           LoopingVideoFactory makeVideo)
    : QWidget(parent)
{
    // Must run before the lookups below, since a Qt resource that is not registered yet counts as
    // missing.
    initProgramResources();
    setFixedSize(Width, int(std::round(Width / Ratio)));
    auto *layout = new QStackedLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (page.mediaKind == UserManualMediaKind::Video) {
        auto *video = new LoopingManualVideoView(page.mediaResourceName, page.mediaAccessibilityLabel, this,
                                                 std::move(makeVideo));
        m_hasMedia = video->hasResource();
        layout->addWidget(video);
    } else {
        QPixmap pixmap;
        if (QFile::exists(page.mediaResourcePath()))
            pixmap.load(page.mediaResourcePath());
        m_hasMedia = !pixmap.isNull();
        m_masked = m_hasMedia;
        if (m_hasMedia)
            layout->addWidget(new FillImage(pixmap, page.mediaAccessibilityLabel, this));
        else
            layout->addWidget(makePlaceholder(page.mediaAccessibilityLabel, this));
    }
}

QLabel *UserManualMediaFrame::makePlaceholder(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("mediaPlaceholder"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setContentsMargins(20, 0, 20, 0);
    label->setTextFormat(Qt::PlainText);
    label->setForegroundRole(QPalette::PlaceholderText);
    QFont f = label->font();
    f.setPointSizeF(f.pointSizeF() * 1.1);
    label->setFont(f);
    return label;
}

void UserManualMediaFrame::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!m_masked)
        return;
    // The mask follows the size, so it is rebuilt on each resize; Qt holds the first resize event
    // back until the widget is shown, when m_masked is already set.
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), CornerRadius, CornerRadius);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void UserManualMediaFrame::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards, the one-pixel pen stays wholly inside the widget instead of losing its
    // outer half at the edge.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = palette().color(QPalette::PlaceholderText);
    fill.setAlphaF(0.04f);
    QColor border = palette().color(QPalette::WindowText);
    border.setAlphaF(0.08f);
    p.setBrush(fill);
    p.setPen(QPen(border, 1));
    p.drawRoundedRect(r, CornerRadius, CornerRadius);
}
