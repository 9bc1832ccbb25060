/*
 * Takes snapshots of widgets as plain values, singly or for the whole application; a snapshot does
 * not follow later changes of its window.
 */
#include "ui/WindowTraits.h"

#include <QApplication>
#include <QVariant>
#include <QWidget>

WindowTraits WindowTraits::of(QWidget *w)
{
    WindowTraits t;
    if (!w)
        return t;
    t.identity = w;
    t.visible = w->isVisible();
    t.miniaturized = w->isMinimized();
    const Qt::WindowFlags flags = w->windowFlags();
    const Qt::WindowType type = w->windowType();
    const bool frameless = flags.testFlag(Qt::FramelessWindowHint);
    // Types are compared whole because Qt's share bits: a test for the Popup bits would also match
    // Qt::Tool.
    const bool popupLike = type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen
        || type == Qt::Desktop || flags.testFlag(Qt::X11BypassWindowManagerHint);
    const QVariant level = w->property("kestavonWindowLevel");
    // A stated level beats the flags: a popup stating 0 gets level 0, yet stays untitled.
    if (level.isValid())
        t.level = level.toInt();
    else if (popupLike || (frameless && flags.testFlag(Qt::WindowStaysOnTopHint)))
        t.level = 101;
    else
        t.level = 0;
    t.nonActivatingPanel = flags.testFlag(Qt::WindowDoesNotAcceptFocus)
        || w->testAttribute(Qt::WA_ShowWithoutActivating);
    t.titled = !frameless && !popupLike;
    return t;
}

QList<WindowTraits> WindowTraits::ofApplicationWindows()
{
    QList<WindowTraits> list;
    // Without a QApplication, as under a plain QCoreApplication, there are no widgets and the list
    // is empty.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return list;
    const auto widgets = QApplication::topLevelWidgets();
    for (QWidget *w : widgets)
        list.append(of(w));
    return list;
}
