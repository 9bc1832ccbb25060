#pragma once
// What a keyboard user meets in a window: the controls that Tab stops at, and what a
// screen reader calls each of them.
#include <QAccessible>
#include <QAccessibleInterface>
#include <QStringList>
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
