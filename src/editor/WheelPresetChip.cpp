/*
 * Sizes and paints a menu button that shows a name beside a chevron. Setters store the name,
 * scheme and flash state and ask for a repaint; a new name also asks the layout for a new width.
 * Flashing drives an animation that writes one strength between 0 and 1, and painting blends the
 * face and border colours by it. Measuring, cutting and drawing the name share one font and the
 * same paddings, so these have to change together.
 */
#include "editor/WheelPresetChip.h"

#include "settings/SettingsDesign.h"
#include "ui/FocusRing.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {
constexpr double horizontalPadding = 8;
constexpr double chevronSpacing = 4;
constexpr double chevronWidth = 7;
} // namespace

WheelPresetChip::WheelPresetChip(QWidget *parent) : MenuToolButton(parent)
{
    setPopupMode(QToolButton::InstantPopup);
    setToolTip(QStringLiteral("切换轮盘预设"));
    setAccessibleName(QStringLiteral("切换轮盘预设"));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(chipHeight);
}

QFont WheelPresetChip::nameFont() const
{
    return SettingsDesign::systemFont(12, QFont::DemiBold);
}

void WheelPresetChip::setName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    // The accessible name stays the fixed label of the command, so the preset's name goes into the
    // description.
    setAccessibleDescription(name);
    updateGeometry();
    update();
}

void WheelPresetChip::setDarkScheme(bool dark)
{
    m_dark = dark;
    update();
}

void WheelPresetChip::setFlashing(bool flashing)
{
    // Repeating the current state must not start another animation.
    if (flashing == m_flashing)
        return;
    m_flashing = flashing;
    // Ease out: quick on, a little slower off.
    auto *animation = new QVariantAnimation(this);
    // Starts from the strength held now, so switching off at 0.6 fades from 0.6 to 0.
    animation->setStartValue(m_flash);
    animation->setEndValue(flashing ? 1.0 : 0.0);
    animation->setDuration(flashing ? 120 : 220);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_flash = v.toDouble();
        update();
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

QSize WheelPresetChip::sizeHint() const
{
    const double text = QFontMetricsF(nameFont()).horizontalAdvance(m_name);
    // Paddings, gap and chevron take 27 px: a 60 px name gives 87, a 30 px name is raised to 72
    // and a 100 px name is held at 108.
    const double width = std::clamp(2 * horizontalPadding + text + chevronSpacing + chevronWidth,
                                    double(minWidth), double(maxWidth));
    // Rounded up, since a width cut to whole pixels could leave the name a fraction short and
    // elide it.
    return QSize(int(std::ceil(width)), chipHeight);
}

QString WheelPresetChip::shownName() const
{
    // Uses the real width, not the hint: at 108 px the name gets 81.
    const double available = width() - 2 * horizontalPadding - chevronSpacing - chevronWidth;
    return QFontMetricsF(nameFont()).elidedText(m_name, Qt::ElideRight, std::max(0.0, available));
}

void WheelPresetChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the 1 px border on pixels and keeps it inside the widget.
    const QRectF face = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(face, 8, 8);
    // The scheme the bar hands down: the palette around the chip may still be the one of
    // the previous scheme when the chip repaints after a switch.
    const ColorScheme scheme = m_dark ? ColorScheme::Dark : ColorScheme::Light;
    QColor window = SettingsDesign::panelBackground(scheme);
    window.setAlphaF(0.94f);
    QColor lit = SettingsDesign::systemAccent(scheme);
    lit.setAlphaF(0.16f);
    // Blends alpha along with the colour: the face goes from 0.94 at rest to 0.16 fully lit, so
    // halfway it is 0.55.
    auto mix = [](QColor a, QColor b, double t) {
        return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                                float(a.greenF() + (b.greenF() - a.greenF()) * t),
                                float(a.blueF() + (b.blueF() - a.blueF()) * t),
                                float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
    };
    p.fillPath(path, mix(window, lit, m_flash));
    const QColor primary = SettingsDesign::primaryAt(scheme, 0.14);
    QColor litBorder = SettingsDesign::systemAccent(scheme);
    litBorder.setAlphaF(0.26f);
    p.setPen(QPen(mix(primary, litBorder, m_flash), 1));
    p.drawPath(path);

    const QColor text = SettingsDesign::primary(scheme);
    p.setFont(nameFont());
    p.setPen(text);
    const QString shown = shownName();
    const double textWidth = QFontMetricsF(nameFont()).horizontalAdvance(shown);
    const double contentWidth = textWidth + chevronSpacing + chevronWidth;
    // Name and chevron are centred as one group: at width 108 a 50 px name makes 61 px of content
    // starting at 23.5.
    const double x0 = (width() - contentWidth) / 2;
    p.drawText(QRectF(x0, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
    // The chevron, bold and in the secondary colour.
    const QColor secondary = SettingsDesign::secondary(scheme);
    p.setPen(QPen(secondary, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const double cx = x0 + textWidth + chevronSpacing + chevronWidth / 2;
    const double cy = height() / 2.0;
    QPainterPath chevron;
    chevron.moveTo(cx - 3, cy - 1.5);
    chevron.lineTo(cx, cy + 1.5);
    chevron.lineTo(cx + 3, cy - 1.5);
    p.drawPath(chevron);

    if (FocusRing::isShown(this))
        FocusRing::paint(p, QRectF(rect()), 8.5, FocusRing::colour(scheme));
}
