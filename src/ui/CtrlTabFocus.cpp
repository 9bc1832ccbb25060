#include "ui/CtrlTabFocus.h"

#include "ui/ApplicationFilters.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace {

// Asks a widget for the next stop as Tab asks: QWidget::focusNextPrevChild, which a widget
// that is no window hands to its parent (and the window or a container overrides).
class FocusChainStep : public QWidget
{
public:
    static void from(QWidget *widget, bool forward)
    {
        (widget->*(&FocusChainStep::focusNextPrevChild))(forward);
    }
};

class CtrlTabFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        // A key press travels from the focused control up to its window: the keys are
        // taken where they start, before a control takes the tab character that comes
        // with them (a drop-down list's type-ahead does). Menus and pop-up lists keep theirs.
        QWidget *focus = QApplication::focusWidget();
        if (watched != focus || focus->window()->windowType() == Qt::Popup)
            return false;
        const std::optional<bool> forward = CtrlTabFocus::stepOf(*static_cast<QKeyEvent *>(event));
        if (!forward)
            return false;
        CtrlTabFocus::moveFrom(focus, *forward);
        event->accept();
        return true;
    }
};

} // namespace

std::optional<bool> CtrlTabFocus::stepOf(const QKeyEvent &event)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    if (!(modifiers & Qt::ControlModifier) || (modifiers & (Qt::AltModifier | Qt::MetaModifier)))
        return std::nullopt;
    if (event.key() == Qt::Key_Backtab)
        return false;
    if (event.key() == Qt::Key_Tab)
        return !(modifiers & Qt::ShiftModifier);
    return std::nullopt;
}

void CtrlTabFocus::moveFrom(QWidget *widget, bool forward)
{
    if (!widget)
        return;
    // Past the control's own answer (a text field that keeps Tab, a list that moves its
    // rows with it): its parent, or the window itself, finds the stop.
    FocusChainStep::from(widget->isWindow() ? widget : widget->parentWidget(), forward);
}

void CtrlTabFocus::installForApplication()
{
    if (qApp && !ApplicationFilters::has(ApplicationFilter::CtrlTab))
        ApplicationFilters::install(ApplicationFilter::CtrlTab, new CtrlTabFilter(qApp));
}
