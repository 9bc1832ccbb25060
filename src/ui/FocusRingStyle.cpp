#include "ui/FocusRingStyle.h"

#include "ui/FocusRing.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTextEdit>

#include <algorithm>

namespace {

QStyle *fusionOr(QStyle *base)
{
    return base ? base : QStyleFactory::create(QStringLiteral("Fusion"));
}

bool isTextEditor(const QWidget *widget)
{
    return qobject_cast<const QPlainTextEdit *>(widget) || qobject_cast<const QTextEdit *>(widget);
}

bool keyboardFocus(const QStyleOption *option)
{
    return (option->state & QStyle::State_HasFocus) && (option->state & QStyle::State_KeyboardFocusChange);
}

void ring(QPainter *painter, const QRectF &rect, const QStyleOption *option, double radius = 4)
{
    FocusRing::paint(*painter, rect, radius, FocusRing::colour(option->palette));
}

} // namespace

FocusRingStyle::FocusRingStyle(QStyle *base)
    : QProxyStyle(fusionOr(base))
{
}

int FocusRingStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    const int base = QProxyStyle::pixelMetric(metric, option, widget);
    // A text editor's page covers all but its frame: the frame is as wide as the ring.
    if (metric == PM_DefaultFrameWidth && isTextEditor(widget))
        return std::max(base, int(FocusRing::width));
    return base;
}

void FocusRingStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                   const QWidget *widget) const
{
    switch (element) {
    case PE_FrameFocusRect:
        if (!keyboardFocus(option))
            return;
        // A button's mark goes round the whole button (Fusion puts it round the label of
        // a check box); anything else (a list's current row) keeps the given rectangle.
        if (auto *button = qobject_cast<const QAbstractButton *>(widget))
            ring(painter, QRectF(button->rect()), option);
        else
            ring(painter, QRectF(option->rect), option, 2);
        return;
    case PE_PanelButtonCommand:
        // Fusion marks a focused push button or combo box by the outline of its panel
        // (the default button's look): the ring goes round it.
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        if (keyboardFocus(option)
            && (qobject_cast<const QAbstractButton *>(widget) || qobject_cast<const QComboBox *>(widget)))
            ring(painter, QRectF(widget->rect()), option);
        return;
    case PE_PanelLineEdit:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        if (option->state & State_HasFocus)
            ring(painter, QRectF(option->rect), option, 3);
        return;
    case PE_Frame:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        if ((option->state & State_HasFocus) && isTextEditor(widget))
            ring(painter, QRectF(option->rect), option, 3);
        return;
    default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
}
