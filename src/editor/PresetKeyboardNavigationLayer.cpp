#include "editor/PresetKeyboardNavigationLayer.h"

#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

PresetKeyboardNavigationLayer::PresetKeyboardNavigationLayer(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QStringLiteral("切换轮盘预设"));
}

void PresetKeyboardNavigationLayer::setEnabledForNavigation(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    refresh();
}

void PresetKeyboardNavigationLayer::refresh()
{
    if (!m_enabled)
        return;
    QPointer<PresetKeyboardNavigationLayer> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->m_enabled && self->window() && self->isVisible())
            self->setFocus(Qt::OtherFocusReason);
    });
}

void PresetKeyboardNavigationLayer::keyPressEvent(QKeyEvent *event)
{
    if (m_enabled && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
        if (onMove)
            onMove(event->key() == Qt::Key_Left ? -1 : 1);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
