/*
 * Lets the wheel editor be worked from the keyboard: a widget that lets mouse events through and
 * turns Left and Right into onMove(-1) and onMove(1). setEnabledForNavigation switches this on,
 * and refresh() then asks for the focus. The only thing it paints is the focus ring.
 */
#include "editor/PresetKeyboardNavigationLayer.h"

#include "settings/SettingsDesign.h"
#include "ui/FocusRing.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>

PresetKeyboardNavigationLayer::PresetKeyboardNavigationLayer(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Tab reaches the editor here; a click never gives it the focus (clicks pass through).
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(QStringLiteral("轮盘编辑器"));
    updateDescription();
}

void PresetKeyboardNavigationLayer::setEnabledForNavigation(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    updateDescription();
    refresh();
}

void PresetKeyboardNavigationLayer::updateDescription()
{
    setAccessibleDescription(m_enabled ? QStringLiteral("左右方向键切换轮盘预设") : QString());
}

void PresetKeyboardNavigationLayer::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // The ring depends on the focus, so gaining or losing it needs a repaint.
    update();
}

void PresetKeyboardNavigationLayer::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

bool PresetKeyboardNavigationLayer::showsFocusRing() const
{
    return FocusRing::isShown(this);
}

void PresetKeyboardNavigationLayer::paintEvent(QPaintEvent *)
{
    if (!showsFocusRing())
        return;
    QPainter p(this);
    FocusRing::paint(p, QRectF(rect()), 13, FocusRing::colour(SettingsDesign::schemeOf(this)));
}

void PresetKeyboardNavigationLayer::refresh()
{
    if (!m_enabled)
        return;
    QPointer<PresetKeyboardNavigationLayer> self(this);
    // Waits for the next turn of the event loop and checks again, since the layer may be disabled
    // or hidden by then.
    QTimer::singleShot(0, this, [self] {
        if (self && self->m_enabled && self->window() && self->isVisible())
            self->setFocus(Qt::OtherFocusReason);
    });
}

void PresetKeyboardNavigationLayer::keyPressEvent(QKeyEvent *event)
{
    // While enabled, both arrows are consumed even without an onMove; other keys, and the arrows
    // while disabled, go to QWidget.
    if (m_enabled && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
        if (onMove)
            onMove(event->key() == Qt::Key_Left ? -1 : 1);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
