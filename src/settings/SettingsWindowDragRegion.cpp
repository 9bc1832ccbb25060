/*
 * Hands a left press to the system as a window move; other buttons get QWidget's default handling.
 */
#include "settings/SettingsWindowDragRegion.h"

#include <QMouseEvent>
#include <QWindow>

SettingsWindowDragRegion::SettingsWindowDragRegion(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("settingsWindowDragRegion"));
    setAttribute(Qt::WA_NoSystemBackground);
}

void SettingsWindowDragRegion::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // The handle is null before the native window exists; the press is accepted regardless.
        if (QWindow *handle = window()->windowHandle())
            handle->startSystemMove();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}
