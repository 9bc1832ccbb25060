#include "ui/RoomScrollArea.h"

#include "ui/FocusRing.h"
#include "ui/ScreenRoom.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

namespace {

// The fewest pixels of content a scrolling area shows, however small the room.
constexpr int fewestShown = 96;
// Room round the content for the focus ring of an area that takes the keys: the ring (two
// points) and three points clear between it and the text.
constexpr int ringRoom = 5;

// The width the content's own layout gives it: its size hint within its own limits.
int preferredWidth(const QWidget *content)
{
    return std::clamp(std::max(content->minimumSizeHint().width(), content->sizeHint().width()),
                      content->minimumWidth(), content->maximumWidth());
}

// The least width a layout gives the content: its own least width, else its least size
// hint where its size policy lets it shrink.
int leastWidth(const QWidget *content)
{
    int least = content->minimumWidth();
    if (least <= 0)
        least = content->sizePolicy().horizontalPolicy() & QSizePolicy::ShrinkFlag ? content->minimumSizeHint().width()
                                                                                   : preferredWidth(content);
    return std::min(least, preferredWidth(content));
}

} // namespace

RoomScrollArea::RoomScrollArea(QWidget *content, QWidget *parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::NoFocus);
    setBackgroundRole(QPalette::NoRole);
    viewport()->setAutoFillBackground(false);
    setContent(content);
}

void RoomScrollArea::setContent(QWidget *content)
{
    if (!content)
        return;
    setWidget(content);
    content->setAutoFillBackground(false);
    content->installEventFilter(this);
    if (isVisible())
        fit();
}

void RoomScrollArea::setKeysScroll(bool on)
{
    m_keysScroll = on;
    setFocusPolicy(on && scrolls() ? Qt::StrongFocus : Qt::NoFocus);
}

void RoomScrollArea::setMostHeight(int height)
{
    m_mostHeight = height;
    fit();
}

QSize RoomScrollArea::contentSize() const
{
    const QWidget *content = widget();
    if (!content)
        return QSize();
    // As wide as the content's own layout would make it where the room allows, else as the
    // room (down to the content's least width).
    const int width = std::clamp(m_widthRoom, leastWidth(content), preferredWidth(content));
    // A height for a width may lay the whole content out (a long text): it is asked again
    // only when the content's own hints or the width change.
    const QSize hint = content->sizeHint();
    if (hint != m_measuredHint || width != m_measuredWidth) {
        m_measuredHint = hint;
        m_measuredWidth = width;
        m_measuredHeight = content->hasHeightForWidth() ? content->heightForWidth(width) : hint.height();
    }
    const int height = m_measuredHeight;
    return QSize(width, std::clamp(std::max(height, content->minimumSizeHint().height()), content->minimumHeight(),
                                   content->maximumHeight()));
}

int RoomScrollArea::leastContentHeight() const
{
    // As a layout squeezes the content at its width: to its height for that width where it
    // has one, else to its own least height, else to its least size hint where its size
    // policy lets it shrink.
    const QWidget *content = widget();
    const int height = contentSize().height();
    if (!content || content->hasHeightForWidth())
        return height;
    int least = content->minimumHeight();
    if (least <= 0)
        least = content->sizePolicy().verticalPolicy() & QSizePolicy::ShrinkFlag ? content->minimumSizeHint().height()
                                                                                 : height;
    return std::min(least, height);
}

bool RoomScrollArea::scrolls() const
{
    return m_height >= 0 && m_height < leastContentHeight();
}

void RoomScrollArea::fit()
{
    if (m_fitting || !widget())
        return;
    m_fitting = true;
    // What the rest of the window needs beside this area: its smallest size less the
    // area's part of it.
    QWidget *window = this->window();
    // The window's layout asks again of each widget between it and this area (a layout
    // keeps what its widgets told it until then).
    auto askAnew = [this, window] {
        for (QWidget *w = this; w && w != window; w = w->parentWidget())
            w->updateGeometry();
    };
    askAnew();
    const QSize rest = window != this && window->layout()
        ? (window->layout()->totalMinimumSize() - minimumSizeHint()).expandedTo(QSize(0, 0))
        : QSize(0, 0);
    const QSize windowRoom = ScreenRoom::room(window) - rest;
    const int widthWas = contentSize().width();
    m_widthRoom = windowRoom.width() - 2 * frameWidth();
    const int wanted = std::min(contentSize().height(), m_mostHeight);
    int room = windowRoom.height();
    if (m_keysScroll && wanted > room)
        room -= 2 * ringRoom;
    int height = std::min(wanted, std::max(fewestShown, room));
    if (height < leastContentHeight()) {
        // It scrolls: the scroll bar (and the ring) take their part of the width, and the
        // content is as tall as it is at that width.
        m_widthRoom -= style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this) + (m_keysScroll ? 2 * ringRoom : 0);
        height = std::min({contentSize().height(), m_mostHeight, std::max(fewestShown, room)});
    }
    if (height != m_height || contentSize().width() != widthWas) {
        m_height = height;
        askAnew();
        if (window != this && window->layout())
            window->layout()->activate();
    }
    const bool takesKeys = m_keysScroll && scrolls();
    setFocusPolicy(takesKeys ? Qt::StrongFocus : Qt::NoFocus);
    const int ring = takesKeys ? ringRoom : 0;
    setViewportMargins(ring, ring, ring, ring);
    m_fitting = false;
}

QSize RoomScrollArea::sizeHint() const
{
    const QSize content = contentSize();
    const int height = m_height >= 0 ? m_height : std::min(content.height(), m_mostHeight);
    const bool scrolling = height < leastContentHeight();
    const int bar = scrolling ? style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this) : 0;
    const int frame = 2 * frameWidth() + (m_keysScroll && scrolling ? 2 * ringRoom : 0);
    return QSize(content.width() + bar + frame, height + frame);
}

QSize RoomScrollArea::minimumSizeHint() const
{
    return sizeHint();
}

bool RoomScrollArea::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Paint:
        // The ring in the room left round the shown content (beside the scroll bar).
        if (FocusRing::isShown(this)) {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            const QRect round = viewport()->geometry().adjusted(-ringRoom, -ringRoom, ringRoom, ringRoom);
            FocusRing::paint(painter, QRectF(round), 4, FocusRing::colour(palette()));
        }
        return true;
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        update();
        break;
    case QEvent::KeyPress:
        // Home and End, with Ctrl or without, go to the top and the bottom, as in any
        // scrolling text (the arrows and pages are the scroll area's own).
        if (const auto *key = static_cast<QKeyEvent *>(event);
            hasFocus() && (key->key() == Qt::Key_Home || key->key() == Qt::Key_End)
            && (key->modifiers() & ~(Qt::ControlModifier | Qt::KeypadModifier)) == Qt::NoModifier) {
            verticalScrollBar()->triggerAction(key->key() == Qt::Key_Home ? QAbstractSlider::SliderToMinimum
                                                                          : QAbstractSlider::SliderToMaximum);
            return true;
        }
        break;
    default:
        break;
    }
    return QScrollArea::event(event);
}

bool RoomScrollArea::eventFilter(QObject *watched, QEvent *event)
{
    // The content laid itself out anew (it grew or shrank): the area follows it.
    if (watched == widget() && event->type() == QEvent::LayoutRequest && isVisible())
        fit();
    return QScrollArea::eventFilter(watched, event);
}

void RoomScrollArea::showEvent(QShowEvent *event)
{
    fit();
    QScrollArea::showEvent(event);
}
