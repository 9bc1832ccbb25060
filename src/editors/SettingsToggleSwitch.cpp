/*
 * A switch that paints its own track and knob and leaves its state to its owner. A click reaches
 * nextCheckState, which only emits the wanted value; knob and colour change once the owner calls
 * setChecked.
 */
#include "editors/SettingsToggleSwitch.h"

#include "editors/GeneralSettingsPalette.h"
#include "ui/FocusRing.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int TrackWidth = 38;
constexpr int TrackHeight = 22;
constexpr int Margin = 2; // room for the focus ring
} // namespace

SettingsToggleSwitch::SettingsToggleSwitch(QWidget *parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
}

QSize SettingsToggleSwitch::sizeHint() const
{
    return QSize(TrackWidth + 2 * Margin, TrackHeight + 2 * Margin);
}

void SettingsToggleSwitch::nextCheckState()
{
    // The base class is not called, so isChecked stays as it was until the owner answers.
    Q_EMIT toggleRequested(!isChecked());
}

void SettingsToggleSwitch::paintEvent(QPaintEvent *)
{
    const GeneralSettingsPalette colours = GeneralSettingsPalette::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the one-pixel border sharp: 37 by 21 at 2.5, 2.5, so the radius
    // is 10.5.
    const QRectF track(Margin + 0.5, Margin + 0.5, TrackWidth - 1, TrackHeight - 1);
    const qreal radius = track.height() / 2;
    if (FocusRing::isShown(this))
        FocusRing::paint(p, QRectF(rect()), radius + Margin, FocusRing::colour(colours.dark ? ColorScheme::Dark : ColorScheme::Light));
    QColor fill = isChecked() ? colours.accent
                              : (colours.dark ? QColor(255, 255, 255, 46) : QColor(0, 0, 0, 28));
    if (!isEnabled())
        fill = GeneralSettingsPalette::faded(fill, 0.5);
    p.setPen(isChecked() ? Qt::NoPen : QPen(colours.dark ? QColor(255, 255, 255, 30) : QColor(0, 0, 0, 30), 1));
    p.setBrush(fill);
    p.drawRoundedRect(track, radius, radius);
    // Two pixels of track show around the knob: 21 - 4 = 17. Its left edge is 2.5 + 2 = 4.5 when
    // off and 39.5 - 2 - 17 = 20.5 when on.
    const qreal knob = track.height() - 4;
    const qreal x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    p.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
    p.setBrush(isDown() ? QColor(235, 235, 235) : QColor(Qt::white));
    p.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
}
