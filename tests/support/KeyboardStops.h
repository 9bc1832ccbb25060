#pragma once
// What a keyboard user meets in a window: the controls that Tab stops at, and what a
// screen reader calls each of them.
#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTest>
#include <QTextEdit>
#include <QWidget>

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

} // namespace kvtest
