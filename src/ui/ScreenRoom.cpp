#include "ui/ScreenRoom.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QHash>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace {

// A window the window manager frames and places: not a pop-up, a tool tip, an overlay
// that bypasses it or a frameless window, nor one whose owner places it itself.
bool isFramedWindow(const QWidget *w)
{
    if (!w || !w->isWindow() || w->property("kestavonPlacesItself").toBool())
        return false;
    const Qt::WindowFlags flags = w->windowFlags();
    const Qt::WindowType type = w->windowType();
    return (type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet)
        && !flags.testFlag(Qt::FramelessWindowHint) && !flags.testFlag(Qt::X11BypassWindowManagerHint);
}

QMargins knownFrame(const QWidget *w)
{
    QWindow *handle = w->windowHandle();
    return handle && w->isVisible() ? handle->frameMargins() : QMargins();
}

QMargins largerSides(const QMargins &a, const QMargins &b)
{
    return QMargins(std::max(a.left(), b.left()), std::max(a.top(), b.top()), std::max(a.right(), b.right()),
                    std::max(a.bottom(), b.bottom()));
}

// Fits each framed window as it shows, and again once the window manager has framed it.
class RoomKeeper : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Show:
            if (watched->isWidgetType() && !event->spontaneous())
                shown(static_cast<QWidget *>(watched));
            break;
        case QEvent::Hide:
            if (watched->isWidgetType())
                m_settling.remove(static_cast<QWidget *>(watched));
            break;
        case QEvent::Resize:
            // The program made a shown window larger (its layout grew): it stays in the
            // area. A size the window manager gave (the user's) comes as a spontaneous event.
            if (watched->isWidgetType() && !event->spontaneous()) {
                auto *widget = static_cast<QWidget *>(watched);
                if (widget->isVisible() && isFramedWindow(widget))
                    ScreenRoom::moveInside(widget);
            }
            [[fallthrough]];
        case QEvent::Move:
            if (watched->isWidgetType() && event->spontaneous())
                settle(static_cast<QWidget *>(watched));
            break;
        case QEvent::Expose:
            if (watched->isWindowType() && static_cast<QWindow *>(watched)->isExposed() && !m_settling.isEmpty())
                for (const QPointer<QWidget> &widget : m_settling.values())
                    if (widget && widget->windowHandle() == watched)
                        settle(widget);
            break;
        default:
            break;
        }
        return false;
    }

private:
    void shown(QWidget *window)
    {
        if (!isFramedWindow(window))
            return;
        const QSize room = ScreenRoom::room(window);
        if (!room.isEmpty() && (window->width() > room.width() || window->height() > room.height()))
            window->resize(window->size().boundedTo(room).expandedTo(window->minimumSize()));
        ScreenRoom::moveInside(window);
        m_settling.insert(window, window);
    }

    // Once the window manager has framed the window (its own frame is known), the estimate
    // it was placed with is put right, once.
    void settle(QWidget *window)
    {
        if (!m_settling.contains(window) || !window->isVisible() || knownFrame(window).isNull())
            return;
        m_settling.remove(window);
        ScreenRoom::moveInside(window);
    }

    // Windows shown whose frame the window manager has not told yet.
    QHash<QWidget *, QPointer<QWidget>> m_settling;
};

} // namespace

namespace ScreenRoom {

QRect availableArea(const QWidget *window)
{
    QScreen *screen = window ? window->window()->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QMargins knownFrameMargins(const QWidget *window)
{
    if (window) {
        if (const QMargins own = knownFrame(window->window()); !own.isNull())
            return own;
    }
    QMargins largest;
    const auto windows = QApplication::topLevelWidgets();
    for (const QWidget *w : windows)
        if (isFramedWindow(w))
            largest = largerSides(largest, knownFrame(w));
    return largest;
}

QMargins frameMargins(const QWidget *window)
{
    if (const QMargins known = knownFrameMargins(window); !known.isNull())
        return known;
    // Nothing framed shows yet: a title bar and thin borders, as most window managers draw.
    return QMargins(2, 32, 2, 4);
}

QSize room(const QWidget *window)
{
    const QRect area = availableArea(window);
    const QMargins frame = frameMargins(window);
    // At a fractional scale the area and the frame are rounded to whole logical pixels
    // (a frame of 20 screen pixels is 13 at 1.5): one pixel less keeps the sum inside.
    const qreal ratio = window ? window->devicePixelRatioF() : 1;
    const int rounding = std::floor(ratio) == ratio ? 0 : 1;
    return QSize(std::max(0, area.width() - frame.left() - frame.right() - rounding),
                 std::max(0, area.height() - frame.top() - frame.bottom() - rounding));
}

QPoint placeInside(const QRect &frame, const QRect &area)
{
    QPoint at = frame.topLeft();
    // The far edges first, then the near ones: a frame larger than the area keeps its
    // top-left corner (the title bar) inside.
    at.setX(std::max(area.left(), std::min(at.x(), area.right() + 1 - frame.width())));
    at.setY(std::max(area.top(), std::min(at.y(), area.bottom() + 1 - frame.height())));
    return at;
}

void moveInside(QWidget *window)
{
    if (!window)
        return;
    const QRect area = availableArea(window);
    if (area.isEmpty())
        return;
    // A framed window's frame is around its client area (Qt's own idea of the frame may
    // lag behind the window manager's for a moment); one not framed yet goes where its
    // position says, the frame estimated. Either way move() places the frame.
    const QMargins own = knownFrame(window);
    const QRect frameRect = !own.isNull() ? window->geometry().marginsAdded(own)
                                          : QRect(window->pos(), window->size().grownBy(frameMargins(window)));
    const QPoint at = placeInside(frameRect, area);
    if (at != frameRect.topLeft())
        window->move(at);
}

void installForApplication()
{
    static QPointer<QObject> keeper;
    if (keeper || !qApp)
        return;
    keeper = new RoomKeeper(qApp);
    qApp->installEventFilter(keeper);
}

} // namespace ScreenRoom
