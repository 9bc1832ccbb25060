/*
 * Pairs the area's hidden vertical bar, which holds the real range and position, with a second bar
 * laid over the viewport, and keeps the two in step through their signals. Scrolling, wheel events
 * and the pointer entering show the overlay bar; scheduleHide() starts the one-shot timer that
 * takes it away again, unless the pointer is inside or the slider is held.
 */
#include "settings/OverlayScrollView.h"

#include <QEnterEvent>
#include <QEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>

OverlayScrollView::OverlayScrollView(QWidget *parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The area's own bar would take a strip of the width; it stays hidden and the overlay
    // bar, drawn over the viewport, drives it.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The rows inside take the keyboard focus, not the container around them: Tab goes
    // from row to row and the area scrolls to the row that has it.
    setFocusPolicy(Qt::NoFocus);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setMouseTracking(true);

    m_scroller = new QScrollBar(Qt::Vertical, this);
    m_scroller->setObjectName(QStringLiteral("overlayScroller"));
    m_scroller->setAccessibleName(QStringLiteral("滚动条"));
    m_scroller->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { background: transparent; width: %1px; margin: 2px 1px 2px 0; }"
        "QScrollBar::handle:vertical { background: rgba(128,128,128,150); border-radius: 3px; min-height: 24px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }")
                                  .arg(scrollerWidth));
    m_scroller->hide();

    QScrollBar *inner = verticalScrollBar();
    connect(inner, &QScrollBar::rangeChanged, m_scroller, [this](int min, int max) {
        m_scroller->setRange(min, max);
        m_scroller->setPageStep(verticalScrollBar()->pageStep());
        // With a range such as 0 to 0 there is nothing to scroll, so the bar goes at once instead
        // of after the delay.
        if (max <= min)
            m_scroller->hide();
    });
    connect(inner, &QScrollBar::valueChanged, this, [this](int value) {
        // The two bars set each other's value. The loop ends because a bar that already has the
        // value emits no further change.
        if (m_scroller->value() != value)
            m_scroller->setValue(value);
        showScroller();
        scheduleHide();
    });
    connect(m_scroller, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);

    m_hideTimer = new QTimer(this);
    m_hideTimer->setSingleShot(true);
    m_hideTimer->setInterval(hideDelayMs);
    connect(m_hideTimer, &QTimer::timeout, this, [this] {
        // The timer doesn't restart itself here: the pointer leaving or the slider being released
        // starts it anew.
        if (!m_hovered && !m_scroller->isSliderDown())
            m_scroller->hide();
    });
    connect(m_scroller, &QScrollBar::sliderReleased, this, &OverlayScrollView::scheduleHide);
}

void OverlayScrollView::setContent(QWidget *content)
{
    // This deletes the content held before, so pointers to it or its children must not be used
    // afterwards.
    setWidget(content);
    placeScroller();
}

bool OverlayScrollView::isScrollerVisible() const
{
    return m_scroller->isVisible();
}

void OverlayScrollView::placeScroller()
{
    const QRect area = viewport()->geometry();
    // QRect::right() is the last column inside, hence the + 1. With a viewport at x 0 and 300 wide
    // it is 299, so the bar starts at 293 and covers 293 to 299.
    m_scroller->setGeometry(area.right() + 1 - scrollerWidth, area.top(), scrollerWidth, area.height());
    m_scroller->raise();
}

void OverlayScrollView::showScroller()
{
    const QScrollBar *inner = verticalScrollBar();
    if (inner->maximum() <= inner->minimum())
        return;
    m_scroller->setPageStep(inner->pageStep());
    placeScroller();
    m_scroller->show();
}

void OverlayScrollView::scheduleHide()
{
    // Starting a running timer restarts it, so the delay counts from the last scroll step.
    m_hideTimer->start();
}

void OverlayScrollView::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    placeScroller();
}

void OverlayScrollView::enterEvent(QEnterEvent *event)
{
    QScrollArea::enterEvent(event);
    m_hovered = true;
    m_hideTimer->stop();
    showScroller();
}

void OverlayScrollView::leaveEvent(QEvent *event)
{
    QScrollArea::leaveEvent(event);
    m_hovered = false;
    scheduleHide();
}

bool OverlayScrollView::viewportEvent(QEvent *event)
{
    // Handled apart from the value signal, because a wheel turn at either end of the content moves
    // nothing and would not show the bar.
    if (event->type() == QEvent::Wheel) {
        showScroller();
        scheduleHide();
    }
    return QScrollArea::viewportEvent(event);
}
