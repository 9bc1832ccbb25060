#include "ui/FocusInView.h"

#include <QApplication>
#include <QInputMethod>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

namespace {

// Points shown round a control the keyboard moved to.
constexpr int margin = 4;

enum class Part {
    control,         // the whole control, else (taller than the view) its caret
    controlThatFits, // the whole control where it fits, else nothing; no margin
    caret,
};

// Scrolls each scroll area round `control`, the innermost first, to show that part of it.
void reveal(QWidget *control, Part part)
{
    QRect whole = control->rect();
    // The caret, a list's current row; a control with neither gives its whole height (Qt's
    // own answer), and where the rectangle lies outside the control, its top.
    QRect caret = control->inputMethodQuery(Qt::ImCursorRectangle).toRect().intersected(whole);
    if (caret.isEmpty())
        caret = QRect(whole.topLeft(), QSize(whole.width(), 1));
    const int around = part == Part::control ? margin : 0;
    QWidget *from = control;
    for (QWidget *w = control->parentWidget(); w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        auto *area = qobject_cast<QScrollArea *>(w);
        QWidget *content = area ? area->widget() : nullptr;
        if (!content || !content->isAncestorOf(from))
            continue;
        const QRect wholeIn(from->mapTo(content, whole.topLeft()), whole.size());
        const QRect caretIn(from->mapTo(content, caret.topLeft()), caret.size());
        const bool fits = wholeIn.height() + 2 * around <= area->viewport()->height();
        if (part == Part::controlThatFits && !fits)
            return;
        const QRect shown = part == Part::caret || !fits ? caretIn
                                                         : wholeIn.adjusted(-around, -around, around, around);
        // Its middle, and half its size (rounded up) on each side of it.
        area->ensureVisible(shown.x() + shown.width() / 2, shown.y() + shown.height() / 2, (shown.width() + 1) / 2,
                            (shown.height() + 1) / 2);
        // For the areas round this one: what of the control it shows.
        QWidget *view = area->viewport();
        whole = QRect(content->mapTo(view, wholeIn.topLeft()), wholeIn.size()).intersected(view->rect());
        caret = QRect(content->mapTo(view, caretIn.topLeft()), caretIn.size()).intersected(view->rect());
        from = view;
    }
}

class FocusFollower : public QObject
{
public:
    using QObject::QObject;

    void focusChanged(QWidget *old, QWidget *now)
    {
        noteCaret(now);
        // The focus a window gets with its activation (a click into it, a window or program
        // left) moves nothing: its areas stay as the user left them, and a press that
        // activated it still lands where it was aimed.
        if (!now || !old || old->window() != now->window())
            return;
        reveal(now, QGuiApplication::mouseButtons() != Qt::NoButton ? Part::controlThatFits : Part::control);
    }

    // Only a caret that moves in the control that has the focus (a window's activation
    // tells its caret again, unmoved).
    void caretMoved()
    {
        QWidget *focus = QApplication::focusWidget();
        const bool moved = focus && focus == m_caretOf && caretOf(focus) != m_caret;
        noteCaret(focus);
        if (moved)
            reveal(focus, Part::caret);
    }

private:
    static QRect caretOf(QWidget *control) { return control->inputMethodQuery(Qt::ImCursorRectangle).toRect(); }
    void noteCaret(QWidget *focus)
    {
        m_caretOf = focus;
        m_caret = focus ? caretOf(focus) : QRect();
    }

    QPointer<QWidget> m_caretOf;
    QRect m_caret;
};

} // namespace

void FocusInView::installForApplication()
{
    static QPointer<FocusFollower> installed;
    if (!qApp || installed)
        return;
    auto *follower = new FocusFollower(qApp);
    installed = follower;
    QObject::connect(qApp, &QApplication::focusChanged, follower, &FocusFollower::focusChanged);
    QObject::connect(QGuiApplication::inputMethod(), &QInputMethod::cursorRectangleChanged, follower,
                     &FocusFollower::caretMoved);
}
