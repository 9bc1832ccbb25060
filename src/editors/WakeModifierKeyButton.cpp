/*
 * Draws a checkable key face whose checked state is derived from a shared mask. A click computes a
 * new mask and commits it through the setting, and show sets the checked state from a mask.
 */
#include "editors/WakeModifierKeyButton.h"

#include "editors/GeneralSettingsPalette.h"
#include "ui/FocusRing.h"

#include <QFontMetrics>
#include <QPainter>

namespace {
constexpr int Side = 30;
QFont labelFont()
{
    QFont f = GeneralSettingsPalette::bodyFont();
    f.setPixelSize(14);
    f.setWeight(QFont::DemiBold);
    return f;
}
} // namespace

WakeModifierKeyButton::WakeModifierKeyButton(const QString &label, quint64 flag, Setting<quint64> mask,
                                             QWidget *parent)
    : QAbstractButton(parent)
    , m_flag(flag)
    , m_mask(std::move(mask))
{
    // The text must be set before the fixed size, because sizeHint measures it.
    setText(label);
    setAccessibleName(label);
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setFont(labelFont());
    setFixedSize(sizeHint());
    m_mask.bind(this, [this](const quint64 &m) { show(m); });
}

// Bits outside 16 to 31 are dropped first. With mask 0x00120001 and flag 0x00100000, kept is
// 0x00120000 and the result 0x00020000. A flag of several bits that is only partly set is
// completed, not cleared, which agrees with isOn.
quint64 WakeModifierKeyButton::toggledMask(quint64 mask, quint64 flag)
{
    const quint64 kept = mask & FlagBits;
    return (kept & flag) != flag ? (kept | flag) : (kept & ~flag);
}

bool WakeModifierKeyButton::isOn(quint64 mask, quint64 flag)
{
    return ((mask & FlagBits) & flag) == flag;
}

QSize WakeModifierKeyButton::sizeHint() const
{
    // The Linux names are words, not glyphs: the face grows to fit them, never below 30.
    const int wanted = QFontMetrics(labelFont()).horizontalAdvance(text()) + 16;
    // A text 40 wide gives a face 56 wide; one 10 wide would give 26 and is raised to 30.
    return QSize(qMax(Side, wanted), Side);
}

void WakeModifierKeyButton::show(const quint64 &mask)
{
    setChecked(isOn(mask, m_flag));
}

// Replaces the default flip of the checked state. The mask is read afresh at each click, so bits
// set by the other buttons since then are kept.
void WakeModifierKeyButton::nextCheckState()
{
    m_mask.commit(toggledMask(m_mask.read(), m_flag), [this](const quint64 &m) { show(m); });
}

void WakeModifierKeyButton::paintEvent(QPaintEvent *)
{
    const GeneralSettingsPalette colours = GeneralSettingsPalette::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the one-pixel border sharp and inside the widget.
    const QRectF face = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool on = isChecked();
    QColor fill = on ? GeneralSettingsPalette::faded(colours.accent, 0.18)
                     : GeneralSettingsPalette::faded(colours.secondary, 0.08);
    if (isDown())
        fill = GeneralSettingsPalette::faded(fill, 1.6);
    p.setBrush(fill);
    p.setPen(QPen(on ? colours.accent : GeneralSettingsPalette::faded(colours.secondary, 0.25), 1));
    p.drawRoundedRect(face, 6, 6);
    if (FocusRing::isShown(this))
        FocusRing::paint(p, QRectF(rect()), 6, FocusRing::colour(colours.dark ? ColorScheme::Dark : ColorScheme::Light));
    p.setFont(font());
    p.setPen(colours.primary);
    p.drawText(rect(), Qt::AlignCenter, text());
}
