/*
 * Draws a checkable button as a label followed by a sliding track. QAbstractButton holds the
 * checked state and handles input; sizeHint and paintEvent must agree on the same label width and
 * spacing, or the track would be cut off.
 */
#include "settings/SettingsSwitch.h"

#include "settings/SettingsButtonPainter.h"
#include "ui/FocusRing.h"
#include "settings/SettingsDesign.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

SettingsSwitch::SettingsSwitch(const QString &label, QWidget *parent)
    : QAbstractButton(parent)
{
    setText(label);
    setCheckable(true);
    setAccessibleName(label);
    setFont(SettingsDesign::systemFont(12, QFont::Normal));
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SettingsSwitch::sizeHint() const
{
    // A label 40 wide gives 40 + 6 + 26 + 4 = 76; without a label the spacing goes too, leaving
    // 30.
    const int labelWidth = text().isEmpty() ? 0 : QFontMetrics(font()).horizontalAdvance(text()) + Spacing;
    return QSize(labelWidth + TrackWidth + 4, std::max(TrackHeight + 4, QFontMetrics(font()).height()));
}

void SettingsSwitch::paintEvent(QPaintEvent *)
{
    const ColorScheme scheme = SettingsDesign::schemeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    int x = 0;
    if (!text().isEmpty()) {
        const int w = QFontMetrics(font()).horizontalAdvance(text());
        p.setPen(SettingsDesign::primary(scheme));
        p.drawText(QRect(0, 0, w + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
        x = w + Spacing;
    }
    const QRectF track(x + 1, (height() - TrackHeight) / 2.0, TrackWidth, TrackHeight);
    QColor off = SettingsDesign::primaryAt(scheme, scheme == ColorScheme::Dark ? 0.25 : 0.12);
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? SettingsDesign::systemAccent(scheme) : off);
    // Set after the label is drawn, so a disabled switch fades its track and knob while the text
    // keeps full strength.
    if (!isEnabled())
        p.setOpacity(0.5);
    p.drawRoundedRect(track, TrackHeight / 2.0, TrackHeight / 2.0);
    const double knob = TrackHeight - 3;
    // The knob is 15 - 3 = 12 wide with 1.5 free on each side: off it starts 1.5 from the track's
    // left, on at 26 - 1.5 - 12 = 12.5.
    const double knobX = isChecked() ? track.right() - 1.5 - knob : track.left() + 1.5;
    p.setBrush(Qt::white);
    p.setPen(QPen(QColor(0, 0, 0, 30), 0.5));
    p.drawEllipse(QRectF(knobX, track.top() + 1.5, knob, knob));
    if (SettingsButtonPainter::showsFocusRing(this))
        FocusRing::paint(p, track.adjusted(-2, -2, 2, 2), TrackHeight / 2.0 + 2, FocusRing::colour(scheme));
}
