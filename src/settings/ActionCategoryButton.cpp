/*
 * Draws one checkable category button and tells how wide it would like to be. Sizes come from
 * ActionCategoryPicker, so the button and the layout that places it use the same numbers.
 * paintEvent() draws the plate, the outline when checked, the focus ring, and then symbol and
 * title as one centred group; it takes the title from shownTitle(), so what that returns is what
 * is drawn.
 */
#include "settings/ActionCategoryButton.h"

#include "settings/ActionCategoryPicker.h"
#include "settings/ActionTypePresentation.h"
#include "settings/SettingsDesign.h"
#include "ui/FocusRing.h"
#include "ui/WheelSymbolIcon.h"

#include <QPainter>
#include <QPainterPath>

ActionCategoryButton::ActionCategoryButton(ActionType category, QWidget *parent)
    : QAbstractButton(parent)
    , m_category(category)
{
    setCheckable(true);
    // Reached with Tab only; a mouse click does not move the focus here.
    setFocusPolicy(Qt::TabFocus);
    setText(ActionTypePresentation::title(category));
    setAccessibleName(text());
    setCursor(Qt::ArrowCursor);
}

QSize ActionCategoryButton::sizeHint() const
{
    return QSize(int(ActionCategoryPicker::preferredSegmentWidths({m_category}).value(0)),
                 ActionCategoryPicker::buttonHeight);
}

QString ActionCategoryButton::shownTitle() const
{
    // Must match the font in paintEvent(): the checked title is bolder and wider, and measuring
    // with the other weight would cut it wrongly.
    const QFontMetrics fm(SettingsDesign::systemFont(12, isChecked() ? QFont::DemiBold : QFont::Normal));
    // The content is centred; in a narrow row the padding shrinks before the title is cut.
    const int pad = ActionCategoryPicker::tightHorizontalPadding;
    const int available = qMax(0, width() - 2 * pad - ActionCategoryPicker::iconSize - ActionCategoryPicker::iconTitleSpacing);
    return fm.elidedText(text(), Qt::ElideRight, available);
}

void ActionCategoryButton::paintEvent(QPaintEvent *)
{
    const ColorScheme scheme = SettingsDesign::schemeOf(this);
    const bool selected = isChecked();
    const QColor accent = SettingsDesign::systemAccent(scheme);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    QPainterPath plate;
    plate.addRoundedRect(r, 6, 6);
    QColor fill = selected ? accent : SettingsDesign::secondary(scheme);
    fill.setAlphaF(selected ? 0.12f : 0.08f);
    p.fillPath(plate, fill);
    if (selected) {
        QColor stroke = accent;
        stroke.setAlphaF(0.45f);
        // A pen one pixel wide is centred on its path, so the half-pixel inset keeps the whole
        // outline inside the widget.
        p.setPen(QPen(stroke, 1));
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }
    if (FocusRing::isShown(this))
        FocusRing::paint(p, r, 6, FocusRing::colour(scheme));

    const QColor fg = selected ? accent : SettingsDesign::primary(scheme);
    const QFont font = SettingsDesign::systemFont(12, selected ? QFont::DemiBold : QFont::Normal);
    const QFontMetrics fm(font);
    const int icon = ActionCategoryPicker::iconSize;
    const int spacing = ActionCategoryPicker::iconTitleSpacing;
    const int pad = ActionCategoryPicker::tightHorizontalPadding;
    const QString title = shownTitle();
    const int contentWidth = icon + spacing + fm.horizontalAdvance(title);
    // Content of 60 in a width of 100 starts at 20, unless the tight padding is larger. In a
    // narrow button the padding wins and the title has already been shortened to fit.
    const int x = qMax(pad, (width() - contentWidth) / 2);
    const QPixmap symbol = WheelSymbolIcon::pixmap(ActionTypePresentation::defaultIconName(m_category), icon,
                                                   fg, devicePixelRatioF());
    p.drawPixmap(QPoint(x, (height() - icon) / 2), symbol);
    p.setFont(font);
    p.setPen(fg);
    p.drawText(QRect(x + icon + spacing, 0, width() - x - icon - spacing, height()),
               Qt::AlignLeft | Qt::AlignVCenter, title);
}
