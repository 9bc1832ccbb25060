/*
 * Measures and paints an action type as a capsule. The type is the only state: title and symbol
 * are looked up again at each measuring and painting, so sizeHint() and paintEvent() must keep
 * using the same font and spacings for the text to fit.
 */
#include "settings/ActionTypeBadge.h"

#include "settings/ActionTypePresentation.h"
#include "settings/SettingsDesign.h"
#include "ui/WheelSymbolIcon.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int Height = 22;
constexpr int Padding = 8;
constexpr int Spacing = 5;
constexpr int IconSize = 12;
} // namespace

ActionTypeBadge::ActionTypeBadge(ActionType type, QWidget *parent)
    : QWidget(parent), m_type(type)
{
    setFont(SettingsDesign::captionFont());
    setFixedHeight(Height);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(ActionTypePresentation::title(type));
}

void ActionTypeBadge::setType(ActionType type)
{
    m_type = type;
    setAccessibleName(ActionTypePresentation::title(type));
    // Titles differ in width and the size policy is fixed, so the layout has to ask sizeHint()
    // again. update() alone would repaint at the old width.
    updateGeometry();
    update();
}

QSize ActionTypeBadge::sizeHint() const
{
    const int text = QFontMetrics(font()).horizontalAdvance(ActionTypePresentation::title(m_type));
    // A title 48 wide gives 8 + 12 + 5 + 48 + 8 = 81.
    return QSize(Padding + IconSize + Spacing + text + Padding, Height);
}

void ActionTypeBadge::paintEvent(QPaintEvent *)
{
    const ColorScheme scheme = SettingsDesign::schemeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = SettingsDesign::secondary(scheme);
    fill.setAlphaF(0.09f);
    QPainterPath capsule;
    // A radius of half the height, 11 at height 22, turns both ends into semicircles.
    capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    p.fillPath(capsule, fill);
    const QColor ink = SettingsDesign::secondary(scheme);
    const QPixmap icon = WheelSymbolIcon::pixmap(ActionTypePresentation::defaultIconName(m_type), IconSize, ink,
                                                 devicePixelRatioF());
    p.drawPixmap(Padding, (height() - IconSize) / 2, icon);
    p.setPen(ink);
    p.drawText(QRect(Padding + IconSize + Spacing, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft,
               ActionTypePresentation::title(m_type));
}
