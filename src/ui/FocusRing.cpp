#include "ui/FocusRing.h"

#include "ui/ApplicationFilters.h"
#include "ui/DesktopColorScheme.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPalette>
#include <QWidget>

namespace {

bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        return true;
    default:
        return false;
    }
}

// Repaints what the window's marks change: the control that has its focus, and the
// widget around it (a box that rings the control inside it).
void setMarksShown(QWidget *window, bool shown)
{
    if (!window || window->testAttribute(Qt::WA_KeyboardFocusChange) == shown)
        return;
    window->setAttribute(Qt::WA_KeyboardFocusChange, shown);
    if (QWidget *focus = window->focusWidget()) {
        focus->update();
        if (QWidget *holder = focus->parentWidget())
            holder->update();
    }
}

class FocusMarksFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!watched->isWidgetType())
            return false;
        // A sheet or dialog opens showing its marks when its window showed them: one
        // opened from the keyboard shows at once where the keyboard is (as GTK does for a
        // window with a transient parent).
        if (event->type() == QEvent::Show && !event->spontaneous()) {
            auto *widget = static_cast<QWidget *>(watched);
            if (widget->isWindow() && widget->parentWidget())
                setMarksShown(widget, FocusRing::windowShowsMarks(widget->parentWidget()));
            return false;
        }
        switch (event->type()) {
        case QEvent::KeyPress:
            // Every key press is the user's: the program makes none. While a screen
            // reader listens, Qt's bridge holds each key of the desktop until the reader
            // has seen it and then hands it on as a key event of its own, which is not
            // marked spontaneous.
            // A lone modifier (Shift held for a Shift-click) says nothing yet.
            if (!isModifierKey(static_cast<QKeyEvent *>(event)->key()))
                setMarksShown(static_cast<QWidget *>(watched)->window(), true);
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
            // Only a button of the desktop (tests' QTest events count).
            if (event->spontaneous())
                setMarksShown(static_cast<QWidget *>(watched)->window(), false);
            break;
        default:
            break;
        }
        return false;
    }
};

} // namespace

namespace FocusRing {

QColor colour(ColorScheme scheme)
{
    // Light: 5.6:1 on white, 4.4:1 on an accent-tinted face. Dark: 8.7:1 on the window,
    // 3.4:1 on the lightest face it covers (the top of a push button's panel), 4.0:1 on a
    // selected segment.
    return scheme == ColorScheme::Dark ? QColor(170, 215, 255) : QColor(0, 100, 210);
}

QColor colour(const QPalette &palette)
{
    return colour(DesktopColorScheme::isDarkPalette(palette) ? ColorScheme::Dark : ColorScheme::Light);
}

bool windowShowsMarks(const QWidget *widget)
{
    return widget && widget->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

bool isShown(const QWidget *widget)
{
    return widget && widget->hasFocus() && windowShowsMarks(widget);
}

void paint(QPainter &painter, const QRectF &rect, double radius, const QColor &ringColour)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(ringColour, width);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const double half = width / 2;
    const QRectF path = rect.adjusted(half, half, -half, -half);
    const double r = std::max(0.0, radius - half);
    if (r > 0)
        painter.drawRoundedRect(path, r, r);
    else
        painter.drawRect(path);
    painter.restore();
}

void installForApplication()
{
    if (qApp && !ApplicationFilters::has(ApplicationFilter::FocusMarks))
        ApplicationFilters::install(ApplicationFilter::FocusMarks, new FocusMarksFilter(qApp));
}

} // namespace FocusRing
