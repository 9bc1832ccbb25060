#pragma once
// What a keyboard user meets in a window: the controls that Tab stops at, what a screen
// reader calls each of them, and whether the one that takes the focus shows.
#include <QAccessible>
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAccessibleInterface>
#include <QApplication>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringList>
#include <QTest>
#include <QTextEdit>
#include <QWidget>

#include <algorithm>

namespace kvtest {

// The controls under root that Tab stops at now: shown, enabled, taking the focus by Tab
// themselves (a widget that hands its focus to another is no stop of its own).
inline QList<QWidget *> keyboardStops(QWidget *root)
{
    QList<QWidget *> stops;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (w->isVisibleTo(root) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy())
            stops.append(w);
    }
    return stops;
}

// Whether Tab types a tab in the widget: an editable multi-line text field that keeps it.
inline bool typesTabs(const QWidget *w)
{
    if (auto *plain = qobject_cast<const QPlainTextEdit *>(w))
        return !plain->isReadOnly() && !plain->tabChangesFocus();
    if (auto *rich = qobject_cast<const QTextEdit *>(w))
        return !rich->isReadOnly() && !rich->tabChangesFocus();
    return false;
}

// One step to the next (or previous) stop as a key press on the focused control: Tab (or
// Shift+Tab), and Ctrl+Tab (or Ctrl+Shift+Tab) out of a field where Tab types a tab. The
// control that has the focus then (null when none had it).
inline QWidget *tabStep(bool forward = true)
{
    QWidget *from = QApplication::focusWidget();
    if (!from)
        return nullptr;
    const Qt::KeyboardModifiers ctrl = typesTabs(from) ? Qt::ControlModifier : Qt::NoModifier;
    QTest::keyClick(from, forward ? Qt::Key_Tab : Qt::Key_Backtab, forward ? ctrl : ctrl | Qt::ShiftModifier);
    QCoreApplication::processEvents();
    return QApplication::focusWidget();
}

// One step as Ctrl+Tab (or Ctrl+Shift+Tab) on the focused control, whatever it is; the
// control that has the focus then.
inline QWidget *ctrlTabStep(bool forward = true)
{
    QWidget *from = QApplication::focusWidget();
    if (!from)
        return nullptr;
    QTest::keyClick(from, forward ? Qt::Key_Tab : Qt::Key_Backtab,
                    forward ? Qt::ControlModifier : Qt::ControlModifier | Qt::ShiftModifier);
    QCoreApplication::processEvents();
    return QApplication::focusWidget();
}

// Every object under the interface that says it has the focus.
inline QList<QAccessibleInterface *> focusedUnder(QAccessibleInterface *root, int depth = 0)
{
    QList<QAccessibleInterface *> out;
    if (!root || depth > 40)
        return out;
    if (root->state().focused)
        out << root;
    for (int i = 0; i < root->childCount(); ++i)
        out << focusedUnder(root->child(i), depth + 1);
    return out;
}

// The name a screen reader gives the widget.
inline QString spokenName(QWidget *w)
{
    QAccessibleInterface *read = QAccessible::queryAccessibleInterface(w);
    return read ? read->text(QAccessible::Name) : QString();
}

// The stops under root that a screen reader could only call by their kind, each as its
// class and place ("QScrollArea 0,40 512x600").
inline QStringList namelessStops(QWidget *root)
{
    QStringList nameless;
    for (QWidget *w : keyboardStops(root)) {
        if (!spokenName(w).trimmed().isEmpty())
            continue;
        const QRect r(w->mapTo(root, QPoint(0, 0)), w->size());
        nameless << QStringLiteral("%1 %2,%3 %4x%5")
                        .arg(QString::fromLatin1(w->metaObject()->className()))
                        .arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }
    return nameless;
}

// Whether a part of a control (in its own coordinates) lies whole in its window's visible
// part: inside the window and inside the shown part of every scroll area it is in.
inline bool shownWhole(QWidget *control, const QRect &part)
{
    QWidget *window = control->window();
    const QRect place(control->mapTo(window, part.topLeft()), part.size());
    if (!window->rect().contains(place))
        return false;
    for (QWidget *p = control->parentWidget(); p && p != window; p = p->parentWidget()) {
        const auto *area = qobject_cast<QAbstractScrollArea *>(p->parentWidget());
        if (area && area->viewport() == p && !QRect(p->mapTo(window, QPoint()), p->size()).contains(place))
            return false;
    }
    return true;
}

inline bool shownWhole(QWidget *control)
{
    return shownWhole(control, control->rect());
}

// The part of the focused control a user must see: all of it, or where it is taller than
// the shown part of a scroll area it is in, the line of its caret (a list's current row).
inline QRect mustShow(QWidget *control)
{
    for (QWidget *p = control->parentWidget(); p && !p->isWindow(); p = p->parentWidget()) {
        const auto *area = qobject_cast<QAbstractScrollArea *>(p->parentWidget());
        if (area && area->viewport() == p && control->height() > p->height())
            return control->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    }
    return control->rect();
}

// The part of a control its window shows now: inside the window and the shown part of
// every scroll area it is in.
inline QRect visiblePart(QWidget *control)
{
    QWidget *window = control->window();
    QRect shown = QRect(control->mapTo(window, QPoint()), control->size()).intersected(window->rect());
    for (QWidget *p = control->parentWidget(); p && p != window; p = p->parentWidget())
        if (const auto *area = qobject_cast<QAbstractScrollArea *>(p->parentWidget()); area && area->viewport() == p)
            shown &= QRect(p->mapTo(window, QPoint()), p->size());
    return shown.translated(-control->mapTo(window, QPoint()));
}

// A stop the focus reached, how, and whether what a user must see of it showed then.
struct FocusStep
{
    QWidget *control = nullptr;
    QString how;
    bool shown = false;
};

// The stops the focus reaches from the focused control under root by Tab, Shift+Tab,
// Ctrl+Tab and Ctrl+Shift+Tab, each once round and one step more (through the turn from
// the last stop to the first), and whether each showed (mustShow) when it was reached.
inline QList<FocusStep> walkEveryWay(QWidget *root)
{
    const int stops = int(keyboardStops(root).size());
    const struct
    {
        const char *name;
        bool forward;
        bool ctrl;
    } walks[] = {{"Tab", true, false}, {"Shift+Tab", false, false}, {"Ctrl+Tab", true, true},
                 {"Ctrl+Shift+Tab", false, true}};
    QList<FocusStep> out;
    for (const auto &w : walks)
        for (int i = 0; i <= stops; ++i)
            if (QWidget *at = w.ctrl ? ctrlTabStep(w.forward) : tabStep(w.forward))
                out.append({at, QString::fromLatin1(w.name), shownWhole(at, mustShow(at))});
    return out;
}

// The last check box or switch under root that its scroll area can show in half (its
// middle on the lower edge of what the area shows), clicked at the left end of what shows
// (pressed there and let go at the same point of the screen): whether it then shows whole
// and took the click once. No control when none can be shown in half.
inline FocusStep clickHalfShown(QWidget *root)
{
    QList<QAbstractButton *> buttons = root->findChildren<QAbstractButton *>();
    std::reverse(buttons.begin(), buttons.end());
    for (QAbstractButton *button : std::as_const(buttons)) {
        QScrollArea *area = nullptr;
        for (QWidget *p = button->parentWidget(); p && !area; p = p->parentWidget())
            area = qobject_cast<QScrollArea *>(p);
        if (!button->isCheckable() || !button->isVisibleTo(root) || !area)
            continue;
        const int middle = button->mapTo(area->widget(), QPoint(0, button->height() / 2)).y();
        area->verticalScrollBar()->setValue(middle - area->viewport()->height());
        QCoreApplication::processEvents();
        const QRect part = visiblePart(button);
        if (part.isEmpty() || part == button->rect())
            continue;
        // Near its left end, on a check box's box.
        const QPoint pressed(part.x() + std::min(part.width() / 2, 8), part.center().y());
        const QPoint at = button->mapToGlobal(pressed);
        int clicks = 0;
        QObject::connect(button, &QAbstractButton::clicked, button, [&clicks] { ++clicks; });
        QTest::mousePress(button, Qt::LeftButton, {}, pressed);
        QTest::mouseRelease(button, Qt::LeftButton, {}, button->mapFromGlobal(at));
        QCoreApplication::processEvents();
        return {button, QStringLiteral("click"), shownWhole(button) && clicks == 1};
    }
    return {};
}

} // namespace kvtest
