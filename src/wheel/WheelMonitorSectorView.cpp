/*
 * Lays out and paints a monitor sector: a symbol, for some metrics a ring around it, and one or
 * two lines of live text below. optionsFor turns a sector label into options; when the host passes
 * a Transitions object, apply adds the in-between gauge fraction and the fading old text; paint
 * draws the result. paint, size and apply take their numbers from layout, so the measured size,
 * the drawn text and the text compared for changes agree. The only state kept between calls is the
 * map inside Transitions, which needs a clock that never runs backwards.
 */
#include "wheel/WheelMonitorSectorView.h"

#include "actions/SystemMonitorSampler.h"
#include "actions/SystemMonitorService.h"
#include "wheel/WheelMetrics.h"
#include "wheel/WheelPalette.h"
#include "wheel/WheelSectorLabel.h"
#include "ui/WheelSymbolIcon.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

using Style = WheelMonitorSectorView::Style;

// Scales the alpha the colour already has, so fades stack: a colour at 0.78 drawn halfway through
// a cross-fade ends at 0.78 × 0.5 = 0.39.
QColor withOpacity(QColor color, qreal opacity)
{
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

// Font sizes follow the compact size first, then the style.
qreal sizeFor(const WheelMonitorSectorView::Options &o, qreal editor, qreal overlay, qreal compact)
{
    if (o.isCompact)
        return compact;
    return o.style == Style::editor ? editor : overlay;
}

// The desktop's fixed-width family (fontconfig's "monospace" when no theme names one).
QString monospaceFamily()
{
    const QString family = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    return family.isEmpty() ? QStringLiteral("monospace") : family;
}

QFont makeFont(const WheelMonitorSectorView::Options &o, qreal pixelSize, QFont::Weight weight, bool monospaced)
{
    QFont font;
    if (monospaced) {
        font.setFamily(monospaceFamily());
        font.setStyleHint(QFont::Monospace);
    } else {
        font = QGuiApplication::font();
        if (!o.fontFamily.isEmpty())
            font.setFamily(o.fontFamily);
    }
    font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    font.setWeight(weight);
    return font;
}

// A metric listed here gets the gauge ring and its easing, one in isRate gets two lines and no
// animation, and a metric in neither, such as the battery level, has no ring but still cross-fades
// its text.
bool isGauge(MonitorMetric m)
{
    return m == MonitorMetric::cpuUsage || m == MonitorMetric::memoryUsage || m == MonitorMetric::diskSpace
        || m == MonitorMetric::swapUsage;
}

bool isRate(MonitorMetric m)
{
    return m == MonitorMetric::networkTraffic || m == MonitorMetric::diskIO;
}

} // namespace

QColor WheelMonitorSectorView::primaryColor(bool darkScheme)
{
    return WheelPalette::primaryText(darkScheme);
}

QColor WheelMonitorSectorView::defaultAccentColor(bool darkScheme)
{
    return WheelPalette::accent(darkScheme);
}

WheelMonitorSectorView::Options WheelMonitorSectorView::optionsFor(const WheelSectorLabel &label, bool darkScheme)
{
    Options o;
    if (label.content.isAction())
        o.metric = MonitorMetric::fromContent(label.content.actionItem().content);
    o.style = label.style;
    o.isHighlighted = label.isHighlighted;
    o.labelMaxWidth = label.labelMaxWidth();
    o.contentScale = label.contentScale;
    o.darkScheme = darkScheme;
    return o;
}

void WheelMonitorSectorView::paintLabel(QPainter &painter, const QPointF &center, const WheelSectorLabel &label,
                                        bool darkScheme, const SystemMonitorSampler &sampler,
                                        Transitions *transitions, qint64 nowMs)
{
    Options o = optionsFor(label, darkScheme);
    if (transitions && label.content.isAction()) {
        // The style is part of the key, so the same action shown in the overlay and in the editor
        // animates separately. Two sectors with the same action and style share one state.
        const QString key = label.content.actionItem().id.toString() + (label.style == Style::editor ? u'e' : u'o');
        o = transitions->apply(key, o, sampler, nowMs);
    }
    paint(painter, center, o, sampler);
}

QColor WheelMonitorSectorView::ringColor(MonitorMetric metric, bool dark)
{
    switch (metric) {
    case MonitorMetric::cpuUsage:
        return dark ? QColor(255, 159, 10) : QColor(255, 149, 0); // orange
    case MonitorMetric::memoryUsage:
        return dark ? QColor(10, 132, 255) : QColor(0, 122, 255); // blue
    case MonitorMetric::diskSpace:
        return dark ? QColor(191, 90, 242) : QColor(175, 82, 222); // purple
    case MonitorMetric::swapUsage:
        return dark ? QColor(94, 92, 230) : QColor(88, 86, 214); // indigo
    case MonitorMetric::networkTraffic:
        return dark ? QColor(48, 209, 88) : QColor(52, 199, 89); // green
    case MonitorMetric::diskIO:
        return dark ? QColor(64, 200, 224) : QColor(48, 176, 199); // teal
    default:
        return QColor();
    }
}

// Works in two passes: emblem and ring are first placed with their top at y = 0, since the height
// of the text is not known yet, and moved up by half the total height at the end. It draws nothing
// and changes no state, so size and Transitions::apply can call it too.
WheelMonitorSectorView::Layout WheelMonitorSectorView::layout(const Options &o, const SystemMonitorSampler &sampler)
{
    const qreal s = o.contentScale > 0 ? o.contentScale : 1;
    const QColor primary = primaryColor(o.darkScheme);

    Layout l;
    l.iconSize = (o.style == Style::overlay ? WheelMetrics::overlayLabelIconSize : WheelMetrics::editorLabelIconSize) * s;
    l.ringLineWidth = std::max(0.11 * l.iconSize, 1.5);
    l.emblemSide = o.metric == MonitorMetric::batteryLevel ? l.iconSize + 2 * s
                                                           : l.iconSize + 2 * l.ringLineWidth + 4 * s;
    l.spacing = (o.isCompact ? 1 : 2) * s;

    const QColor accent = o.accentColor.isValid() ? o.accentColor : defaultAccentColor(o.darkScheme);
    l.symbolColor = o.isHighlighted ? accent : withOpacity(primary, o.style == Style::editor ? 0.85 : 0.82);
    l.valueColor = o.isHighlighted ? primary : withOpacity(primary, o.style == Style::editor ? 0.88 : 0.78);

    // Ring.
    const QRectF emblemBox(-l.emblemSide / 2, 0, l.emblemSide, l.emblemSide);
    if (isGauge(o.metric)) {
        l.ring = Ring::gauge;
        l.ringStrokeWidth = l.ringLineWidth;
        // Half the line width, because the pen straddles the circle, plus one scaled unit of
        // margin. With the overlay numbers the stroke reaches from radius 10 to 11.98, which
        // leaves 1 unit to the 18-wide icon and 1 to the emblem's edge.
        const qreal inset = l.ringLineWidth / 2 + s;
        l.ringRect = emblemBox.adjusted(inset, inset, -inset, -inset);
        l.ringColor = ringColor(o.metric, o.darkScheme);
        l.gaugeFraction = std::clamp(o.displayedGaugeFraction.value_or(SystemMonitorService::gaugeFraction(o.metric, sampler)), 0.0, 1.0);
    } else if (isRate(o.metric)) {
        const bool network = o.metric == MonitorMetric::networkTraffic;
        const double a = network ? sampler.downloadSpeed : sampler.diskReadSpeed;
        const double b = network ? sampler.uploadSpeed : sampler.diskWriteSpeed;
        if (a > activityThreshold || b > activityThreshold) {
            l.ring = Ring::activity;
            l.ringStrokeWidth = s;
            l.ringRect = emblemBox.adjusted(s, s, -s, -s);
            l.ringColor = withOpacity(ringColor(o.metric, o.darkScheme), 0.28);
        }
    }

    // Value.
    qreal valueHeight = 0;
    if (isRate(o.metric)) {
        const bool network = o.metric == MonitorMetric::networkTraffic;
        l.lines = {SystemMonitorSampler::formatRate(QStringLiteral("↓"), network ? sampler.downloadSpeed : sampler.diskReadSpeed),
                   SystemMonitorSampler::formatRate(QStringLiteral("↑"), network ? sampler.uploadSpeed : sampler.diskWriteSpeed)};
        l.font = makeFont(o, sizeFor(o, 8, 7, 6) * s, QFont::Medium, true);
        // A fixed height, not one measured from the font. paint centres the lines on this box
        // without clipping, so lines taller than it overhang equally at top and bottom.
        valueHeight = sizeFor(o, 18, 16, 14) * s;
    } else if (o.metric == MonitorMetric::batteryLevel && SystemMonitorService::chargingPowerText(sampler)) {
        l.lines = {SystemMonitorService::batteryLevelText(sampler), *SystemMonitorService::chargingPowerText(sampler)};
        l.font = makeFont(o, sizeFor(o, 10, 9, 8) * s, QFont::DemiBold, false);
        l.lineSpacing = s;
        valueHeight = 2 * QFontMetricsF(l.font).height() + l.lineSpacing; // never compressed
    } else {
        l.lines = {o.metric == MonitorMetric::batteryLevel ? SystemMonitorService::batteryLevelText(sampler) : SystemMonitorService::valueText(o.metric, sampler)};
        l.font = makeFont(o, sizeFor(o, 11, 10, 9) * s, QFont::DemiBold, false);
        // Measured before any shrinking, so the emblem keeps its place when a longer value needs a
        // smaller font.
        valueHeight = QFontMetricsF(l.font).height();
        const qreal width = QFontMetricsF(l.font).horizontalAdvance(l.lines.first());
        if (width > o.labelMaxWidth && width > 0) {
            // Shrink down to 0.65 of the size; what still does not fit is elided.
            const int full = l.font.pixelSize();
            // At 10 pixels with room for 56, a text 70 wide gets floor(10 × 56 / 70) = 8. One 100
            // wide would get 5, is held at ceil(6.5) = 7, and is cut if it is still wider than 56.
            const int smallest = std::max(1, int(std::ceil(full * minimumTextScale)));
            l.font.setPixelSize(std::max(smallest, int(std::floor(full * o.labelMaxWidth / width))));
            const QFontMetricsF shrunk(l.font);
            if (shrunk.horizontalAdvance(l.lines.first()) > o.labelMaxWidth)
                l.lines.first() = shrunk.elidedText(l.lines.first(), Qt::ElideRight, o.labelMaxWidth);
        }
    }

    const qreal total = l.emblemSide + l.spacing + valueHeight;
    const qreal top = -total / 2;
    l.emblem = QRectF(-l.emblemSide / 2, top, l.emblemSide, l.emblemSide);
    // The circle was built from a box with its top at 0 and needs the emblem's shift to stay
    // concentric with it.
    l.ringRect.translate(0, top);
    l.value = QRectF(-o.labelMaxWidth / 2, top + l.emblemSide + l.spacing, o.labelMaxWidth, valueHeight);
    return l;
}

QSizeF WheelMonitorSectorView::size(const Options &options, const SystemMonitorSampler &sampler)
{
    const Layout l = layout(options, sampler);
    return QSizeF(options.labelMaxWidth, l.emblemSide + l.spacing + l.value.height());
}

void WheelMonitorSectorView::paint(QPainter &painter, const QPointF &center, const Options &options,
                                   const SystemMonitorService &service)
{
    paint(painter, center, options, service.sampler());
}

void WheelMonitorSectorView::paint(QPainter &painter, const QPointF &center, const Options &o,
                                   const SystemMonitorSampler &sampler)
{
    const Layout l = layout(o, sampler);
    painter.save();
    painter.translate(center);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);

    // Ring: a gauge starts at twelve o'clock and grows clockwise, without a track.
    if (l.ring != Ring::none && l.ringRect.isValid()) {
        QPen pen(l.ringColor, l.ringStrokeWidth);
        // QPen's default square cap would run past both ends of the arc and show more than the
        // fraction.
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        if (l.ring == Ring::activity || l.gaugeFraction >= 1.0) {
            painter.drawEllipse(l.ringRect);
        } else if (l.gaugeFraction > 0) {
            // drawArc counts in sixteenths of a degree, from three o'clock and counter-clockwise.
            // 90 × 16 is the top and a negative span runs clockwise: a fraction of 0.25 gives
            // −1440 and ends at three o'clock.
            painter.drawArc(l.ringRect, 90 * 16, -int(std::lround(l.gaugeFraction * 360 * 16)));
        }
    }

    // Symbol, tinted like a template image.
    if (l.iconSize > 0) {
        const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        const QRectF target(l.emblem.center().x() - l.iconSize / 2, l.emblem.center().y() - l.iconSize / 2,
                            l.iconSize, l.iconSize);
        if (!o.symbol.isNull()) {
            const int side = std::max(1, int(std::ceil(l.iconSize * dpr)));
            QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            {
                QPainter p(&image);
                o.symbol.paint(&p, QRect(0, 0, side, side));
                p.setCompositionMode(QPainter::CompositionMode_SourceIn);
                p.fillRect(image.rect(), l.symbolColor);
            }
            // Set only after the inner painter has ended: with the ratio in place earlier, that
            // painter would work in logical coordinates and the side × side rectangle would reach
            // past the image.
            image.setDevicePixelRatio(dpr);
            painter.drawImage(target, image);
        } else {
            const int side = std::max(1, int(std::lround(l.iconSize)));
            const QPixmap icon = WheelSymbolIcon::pixmap(o.metric.symbolName(), side, l.symbolColor, dpr);
            painter.drawPixmap(QRectF(target.center().x() - side / 2.0, target.center().y() - side / 2.0, side, side),
                               icon, QRectF(icon.rect()));
        }
    }

    // Value lines, centred, one line each; a value being replaced fades out meanwhile.
    painter.setFont(l.font);
    const QFontMetricsF metrics(l.font);
    const qreal lineHeight = metrics.height();
    auto drawLines = [&](const QStringList &lines, qreal opacity) {
        painter.setPen(withOpacity(l.valueColor, opacity));
        const qreal textHeight = lines.size() * lineHeight + (lines.size() - 1) * l.lineSpacing;
        qreal y = l.value.center().y() - textHeight / 2;
        for (const QString &line : lines) {
            painter.drawText(QRectF(l.value.left(), y, l.value.width(), lineHeight), Qt::AlignCenter | Qt::TextDontClip, line);
            y += lineHeight + l.lineSpacing;
        }
    };
    const qreal transition = std::clamp(o.valueTransition, 0.0, 1.0);
    // Unchanged lines are drawn once at full strength: two half-transparent copies of an opaque
    // text on top of each other reach only 1 − 0.5 × 0.5 = 0.75.
    if (transition < 1 && !o.previousLines.isEmpty() && o.previousLines != l.lines) {
        drawLines(o.previousLines, 1 - transition);
        drawLines(l.lines, transition);
    } else {
        drawLines(l.lines, 1);
    }
    painter.restore();
}

double WheelMonitorSectorView::Transitions::easeOut(double t)
{
    // The cubic Bézier (0, 0) (0, 0) (0.58, 1) (1, 1): solve x(u) = t, return y(u).
    if (t <= 0)
        return 0;
    if (t >= 1)
        return 1;
    auto x = [](double u) { return 3 * (1 - u) * u * u * 0.58 + u * u * u; };
    auto y = [](double u) { return 3 * (1 - u) * u * u + u * u * u; };
    double lo = 0, hi = 1;
    // x rises steadily between 0 and 1, so each halving keeps the solution between lo and hi; 40
    // of them narrow it to about 1e-12. For t = 0.5 this finds u ≈ 0.626 and returns about 0.68.
    for (int i = 0; i < 40; ++i) {
        const double mid = (lo + hi) / 2;
        (x(mid) < t ? lo : hi) = mid;
    }
    return y((lo + hi) / 2);
}

// Compares the sampler's figures with what the sector's state last aimed at, starts an animation
// where they differ, and returns the options with the in-between values filled in. Animation
// fields the caller has set are overwritten.
WheelMonitorSectorView::Options WheelMonitorSectorView::Transitions::apply(const QString &key, Options o,
                                                                          const SystemMonitorSampler &sampler, qint64 now)
{
    const bool gauge = isGauge(o.metric);
    const double target = gauge ? SystemMonitorService::gaugeFraction(o.metric, sampler) : 0.0;
    o.displayedGaugeFraction.reset();
    o.previousLines.clear();
    o.valueTransition = 1;
    // The lines as they would be drawn now; rates change every second and are not animated.
    Options plain = o;
    // The lines come back already elided, so a change hidden behind the ellipsis starts no fade.
    const QStringList lines = layout(plain, sampler).lines;

    auto it = m_states.find(key);
    if (it == m_states.end()) {
        // A sector seen for the first time shows its value at once. Equal ends of the gauge make
        // isAnimating ignore the start time of 0.
        State fresh;
        fresh.gaugeFrom = fresh.gaugeTo = target;
        fresh.lines = lines;
        m_states.emplace(key, fresh);
        return o;
    }
    State &st = it->second;

    if (gauge) {
        auto displayed = [&](qint64 at) {
            const double p = easeOut(double(at - st.gaugeStart) / gaugeAnimationMs);
            return st.gaugeFrom + (st.gaugeTo - st.gaugeFrom) * p;
        };
        if (target != st.gaugeTo) {
            // Must run before gaugeTo and gaugeStart are overwritten, because displayed reads
            // them. If a run from 0.2 to 0.6 gets the new target 0.4 after 175 ms, the ring shows
            // about 0.2 + 0.4 × 0.68 = 0.47 and eases down from there.
            st.gaugeFrom = displayed(now); // a change mid-way starts from what is shown
            st.gaugeTo = target;
            st.gaugeStart = now;
        }
        o.displayedGaugeFraction = displayed(now);
    }

    if (!isRate(o.metric)) {
        if (lines != st.lines) {
            // A change during a running fade restarts it: the text that was coming in becomes the
            // one going out.
            st.previousLines = st.lines;
            st.lines = lines;
            st.textStart = now;
            st.textAnimates = true;
        }
        if (st.textAnimates) {
            const double progress = double(now - st.textStart) / valueAnimationMs;
            if (progress >= 1) {
                st.textAnimates = false;
            } else {
                o.previousLines = st.previousLines;
                o.valueTransition = easeOut(progress);
            }
        }
    } else {
        st.lines = lines;
    }
    return o;
}

// Elapsed time is checked next to the flags because only apply clears textAnimates; a sector that
// is no longer painted would otherwise keep the host repainting. gaugeFrom also stays different
// from gaugeTo after the ring has arrived.
bool WheelMonitorSectorView::Transitions::isAnimating(qint64 now) const
{
    for (const auto &[key, st] : m_states) {
        if (st.gaugeFrom != st.gaugeTo && now - st.gaugeStart < gaugeAnimationMs)
            return true;
        if (st.textAnimates && now - st.textStart < valueAnimationMs)
            return true;
    }
    return false;
}
