/*
 * Lays out and draws the content of one wheel sector, centred on a given point. paint takes the
 * label's box from frameSize and clips to it; a monitor action then goes to
 * WheelMonitorSectorView, other content becomes an icon with the lines of layoutText below it.
 * frameSize and paint each lay the text out afresh, so their height sums have to agree or the clip
 * cuts the text. A set labelMidRadius switches width, frame height and line limit to those of a
 * folder ring.
 */
#include "wheel/WheelSectorLabel.h"

#include "actions/SystemMonitorSampler.h"
#include "model/MonitorMetric.h"
#include "wheel/WheelMonitorSectorView.h"
#include "wheel/WheelGeometry.h"
#include "wheel/WheelMetrics.h"
#include "wheel/WheelPalette.h"
#include "ui/WheelSymbolIcon.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QIcon>
#include <QPaintDevice>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace WheelPalette;

namespace {
constexpr double textSize = 10.5;

bool isActionContent(const WheelSlotContent &c)
{
    return c.isAction();
}
} // namespace

bool WheelSectorLabel::isMonitor() const
{
    return content.isAction() && content.actionItem().type == ActionType::monitor;
}

// The width comes from the chord of one sector, 2 r sin(pi / n), less a margin and with a lower
// limit. It does not grow with contentScale, so a larger scale wraps or shrinks the text sooner.
double WheelSectorLabel::labelMaxWidth() const
{
    const int n = sectorCount;
    if (labelMidRadius) {
        if (n <= 0)
            return 40;
        // Measured nearer the centre than the middle of the ring, where the sector is narrower.
        // With a mid radius of 100, no inner radius and 8 sectors, d is 90, the chord about 68.9
        // and the width about 42.8.
        const double d = labelInnerRadius.value_or(0.9 * *labelMidRadius);
        return std::max(14.0, 2 * d * std::sin(std::numbers::pi / n) * 0.68 - 4);
    }
    if (n <= 0)
        return 48;
    // Halfway between the inner and outer radius: 128 with a ratio of 0.5 gives 96, and with 8
    // sectors a width of about 61.5. For a single sector sin(pi) is practically 0, so the minimum
    // of 26 applies.
    const double m = outerRadius * (1 + innerDeadZoneRatio) / 2;
    return std::max(26.0, 2 * m * std::sin(std::numbers::pi / n) - 12);
}

QString WheelSectorLabel::displayText() const
{
    if (isRunning && isHighlighted && isActionContent(content))
        return QStringLiteral("停止");
    if (content.isAction())
        return content.actionItem().label;
    if (content.isFolder())
        return content.wheelFolder().label;
    return QString();
}

// Follows the same order of cases as displayText, so that icon and name change together; a slot
// that is neither action nor folder gets the question mark and an empty name.
QString WheelSectorLabel::symbolName() const
{
    if (isRunning && isHighlighted && isActionContent(content))
        return QStringLiteral("xmark");
    if (content.isAction())
        return content.actionItem().displayIcon();
    if (content.isFolder())
        return content.wheelFolder().icon;
    return QStringLiteral("questionmark");
}

QColor WheelSectorLabel::iconColor(bool dark) const
{
    // Running is tested before highlighted here and in textColor, so a running sector stays orange
    // under the pointer.
    if (isRunning)
        return systemOrange();
    if (isHighlighted)
        return accent(dark);
    return withAlpha(primaryText(dark), 0.9);
}

QColor WheelSectorLabel::textColor(bool dark) const
{
    if (isRunning)
        return systemOrange();
    if (isHighlighted)
        return primaryText(dark);
    return withAlpha(primaryText(dark), 0.78);
}

// Tries font sizes from large to small and keeps the first at which the text fits; if none does,
// the smallest is used and the tail is cut. An empty text returns the defaults with no lines and a
// line height of 0, which callers can multiply without a special case.
WheelSectorLabel::TextLayout WheelSectorLabel::layoutText() const
{
    TextLayout result;
    // Only the start of a long label can ever show: what lies beyond is cut before it is
    // measured, so a label costs the same to lay out however long it is stored.
    const QString text = WheelGeometry::shownText(displayText());
    const double width = labelMaxWidth();
    const bool folderRing = labelMidRadius.has_value();
    const int maxLines = folderRing ? 1 : 2;
    // A folder ring never shrinks its text: the loop below runs once at full size. Elsewhere the
    // smallest size is 10.5 x 0.7 = 7.35, before contentScale.
    const double minimumScale = folderRing ? 1.0 : 0.7;
    if (text.isEmpty())
        return result;

    auto linesAt = [&](double size, bool elide) {
        const QFont font = WheelGeometry::systemFont(size * contentScale);
        QTextLayout layout(text, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        QStringList lines;
        layout.beginLayout();
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            // The line receives its text only when its width is set, so this has to come before
            // textStart and textLength are read.
            line.setLineWidth(width);
            lines.append(text.mid(line.textStart(), line.textLength()));
        }
        layout.endLayout();
        // With a limit of 2 and four wrapped lines, the first is kept and the other three are
        // joined and cut to the width with an ellipsis.
        if (elide && lines.size() > maxLines) {
            QStringList kept = lines.mid(0, maxLines - 1);
            const QString rest = QStringList(lines.mid(maxLines - 1)).join(QString());
            kept.append(QFontMetricsF(font).elidedText(rest.trimmed(), Qt::ElideRight, width));
            lines = kept;
        }
        return lines;
    };

    // Shrink in small steps until the text fits the line limit, down to the minimum.
    double size = textSize;
    QStringList lines;
    // Steps through 1.0, 0.95 and so on to 0.70; the 1e-9 keeps rounding in the repeated
    // subtraction from dropping the last step.
    for (double scale = 1.0; scale >= minimumScale - 1e-9; scale -= 0.05) {
        size = textSize * scale;
        lines = linesAt(size, false);
        bool fits = lines.size() <= maxLines;
        // The single-line case also measures the unwrapped text, allowing half a unit over the
        // width.
        if (fits && maxLines == 1) {
            const QFont font = WheelGeometry::systemFont(size * contentScale);
            fits = QFontMetricsF(font).horizontalAdvance(text) <= width + 0.5;
        }
        if (fits)
            break;
        // True only on the last step: at 0.70 the next scale, 0.65, is below the minimum, so the
        // text is laid out again with its tail cut.
        if (scale - 0.05 < minimumScale - 1e-9)
            lines = linesAt(size, true);
    }
    // The single line is cut from the whole text, not from the first wrapped line, so the ellipsis
    // falls where the width ends and not at a word break.
    if (maxLines == 1 && !lines.isEmpty()) {
        const QFont font = WheelGeometry::systemFont(size * contentScale);
        lines = {QFontMetricsF(font).elidedText(text, Qt::ElideRight, width)};
    }
    result.fontSize = size;
    result.lines = lines;
    const QFontMetricsF metrics(WheelGeometry::systemFont(size * contentScale));
    result.lineHeight = metrics.ascent() + metrics.descent() + metrics.leading();
    return result;
}

namespace {

// The figures a monitor label shows: the ones it was given, else none measured yet (a
// thermal state nobody measured is not known, never "normal").
const SystemMonitorSampler &monitorFiguresOf(const WheelSectorLabel &label)
{
    // Built on first use and kept until the program ends, so the returned reference stays valid.
    // Figures given by the label are not owned by it and must outlive the call.
    static const SystemMonitorSampler notMeasured = [] {
        SystemMonitorSampler figures(nullptr);
        figures.thermalState = SystemMonitorSampler::thermalUnknown;
        return figures;
    }();
    return label.monitorFigures ? *label.monitorFigures : notMeasured;
}

} // namespace

// paint clips to this size, so whatever paint draws has to be counted here.
QSizeF WheelSectorLabel::frameSize() const
{
    const double width = labelMaxWidth();
    if (labelMidRadius)
        return {width, labelRingThickness.value_or(0.625 * outerRadius)};
    // A monitor label is its emblem (symbol with room for a ring) above one or two value
    // lines; its size does not depend on the colour scheme.
    // In a crowded wheel the emblem can be wider than the text width: the frame holds it.
    if (isMonitor()) {
        const WheelMonitorSectorView::Options options = WheelMonitorSectorView::optionsFor(*this, false);
        const SystemMonitorSampler &sampler = monitorFiguresOf(*this);
        const QSizeF size = WheelMonitorSectorView::size(options, sampler);
        const double emblem = WheelMonitorSectorView::layout(options, sampler).emblemSide;
        return {std::max(size.width(), emblem), size.height()};
    }
    const TextLayout text = layoutText();
    const double icon = WheelMetrics::overlayLabelIconSize * contentScale;
    // The same sum as stackHeight in paint: icon, gap of 2 and text lines, with icon and gap
    // scaled by contentScale. Change both together.
    return {width, icon + 2 * contentScale + text.lines.size() * text.lineHeight};
}

double WheelSectorLabel::runningIconAngle(double t, double cycleDuration)
{
    // std::remainder rounds to the nearest cycle, so the result lies between -180 and 180: t = 1.0
    // in a cycle of 1.2 gives -0.2, hence -60 degrees, the same position as 300. The cycle must
    // not be 0.
    return 360.0 * std::remainder(t, cycleDuration) / cycleDuration;
}

double WheelSectorLabel::referenceTime()
{
    // 1 January 2001, 00:00 UTC.
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0 - 978307200.0;
}

namespace {

// A monitor sector shows the live value of its metric in place of icon and name.
void paintMonitor(QPainter &painter, const WheelSectorLabel &label, QPointF centre, bool dark, double dpr)
{
    WheelMonitorSectorView::Options options;
    // actionItem() is read without a check; paint comes here only after isMonitor() has confirmed
    // an action.
    options.metric = MonitorMetric::fromContent(label.content.actionItem().content);
    options.style = label.style == WheelSectorLabelStyle::overlay ? WheelMonitorSectorView::Style::overlay
                                                                  : WheelMonitorSectorView::Style::editor;
    options.isHighlighted = label.isHighlighted;
    options.isCompact = label.labelMidRadius.has_value();
    options.labelMaxWidth = label.labelMaxWidth();
    options.contentScale = label.contentScale;
    options.darkScheme = dark;
    const int iconSize = qRound(WheelMetrics::overlayLabelIconSize * label.contentScale);
    // The symbol is rendered for the painter's own pixel ratio, in the primary colour of the
    // scheme.
    options.symbol = QIcon(WheelSymbolIcon::pixmap(options.metric.symbolName(), iconSize,
                                                   WheelMonitorSectorView::primaryColor(dark), dpr));
    WheelMonitorSectorView::paint(painter, centre, options, monitorFiguresOf(label));
}

} // namespace

void WheelSectorLabel::paint(QPainter &painter, QPointF centre, bool dark, double time) const
{
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QSizeF frame = frameSize();
    const QRectF frameRect(centre.x() - frame.width() / 2, centre.y() - frame.height() / 2,
                           frame.width(), frame.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Intersecting keeps a clip set by the caller in force, for example when only part of the
    // wheel is repainted.
    painter.setClipRect(frameRect, Qt::IntersectClip);
    if (isMonitor()) {
        paintMonitor(painter, *this, centre, dark, dpr);
        // This early return needs its own restore to balance the save above, or the clip would
        // leak into later drawing.
        painter.restore();
        return;
    }

    const TextLayout text = layoutText();
    const double iconSize = WheelMetrics::overlayLabelIconSize * contentScale;
    const double spacing = 2 * contentScale;
    const double stackHeight = iconSize + spacing + text.lines.size() * text.lineHeight;
    // Icon and text are centred as one stack, so a second line of text moves the icon up by half a
    // line height.
    const double top = centre.y() - stackHeight / 2;
    const QRectF iconRect(centre.x() - iconSize / 2, top, iconSize, iconSize);

    const bool action = content.isAction();
    const int pixelSize = qRound(iconSize);
    if (isRunning && !isHighlighted && action) {
        const QPixmap icon = WheelSymbolIcon::pixmap(QStringLiteral("arrow.trianglehead.2.clockwise"),
                                                     pixelSize, iconColor(dark), dpr);
        painter.save();
        // The origin moves to the middle of the icon before the rotation, so it turns in place;
        // the pixmap is then drawn from minus half its size.
        painter.translate(iconRect.center());
        painter.rotate(runningIconAngle(time, 1.2));
        painter.drawPixmap(QPointF(-iconSize / 2, -iconSize / 2), icon);
        painter.restore();
    } else if (action && content.actionItem().type == ActionType::openApp
               && content.actionItem().hasOpenTargetValue() && !targetIcon.isNull()) {
        // The target's own icon, stretched to the icon square.
        const QPixmap image = targetIcon.pixmap(QSize(pixelSize, pixelSize), dpr);
        painter.drawPixmap(iconRect, image, QRectF(image.rect()));
    } else {
        painter.drawPixmap(iconRect.topLeft(),
                           WheelSymbolIcon::pixmap(symbolName(), pixelSize, iconColor(dark), dpr));
    }

    painter.setFont(WheelGeometry::systemFont(text.fontSize * contentScale));
    painter.setPen(textColor(dark));
    const double width = labelMaxWidth();
    double y = top + iconSize + spacing;
    for (const QString &line : text.lines) {
        // The box is 2 wider on each side than the width used for wrapping, though the frame clip
        // still applies. Trimming drops the space left at a wrap, which would push the line off
        // centre.
        painter.drawText(QRectF(centre.x() - width / 2 - 2, y, width + 4, text.lineHeight),
                         Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, line.trimmed());
        y += text.lineHeight;
    }
    painter.restore();
}
