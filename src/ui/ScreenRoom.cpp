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
        if (event->type() == QEvent::Show && watched->isWidgetType() && !event->spontaneous()) {
            auto *widget = static_cast<QWidget *>(watched);
            if (isFramedWindow(widget)) {
                fitDown(widget);
                ScreenRoom::moveInside(widget);
                if (QWindow *handle = widget->windowHandle()) {
                    m_framing.insert(handle, widget);
                    handle->installEventFilter(this); // once, however often it shows
                }
            }
        } else if (event->type() == QEvent::Resize && watched->isWidgetType() && !event->spontaneous()) {
            // The program made a shown window larger (its layout grew): it stays in the area.
            // A size the window manager gave (the user's) comes as a spontaneous event.
            auto *widget = static_cast<QWidget *>(watched);
            if (widget->isVisible() && isFramedWindow(widget))
                ScreenRoom::moveInside(widget);
        } else if (event->type() == QEvent::Expose && watched->isWindowType()) {
            auto *handle = static_cast<QWindow *>(watched);
            const auto it = m_framing.constFind(handle);
            if (handle->isExposed() && it != m_framing.cend()) {
                const QPointer<QWidget> widget = *it;
                m_framing.erase(it);
                handle->removeEventFilter(this);
                // The frame is known now: the estimate it was placed with is put right.
                if (widget && widget->isVisible())
                    ScreenRoom::moveInside(widget);
            }
        }
        return false;
    }

private:
    static void fitDown(QWidget *window)
    {
        const QSize room = ScreenRoom::room(window);
        if (room.isEmpty() || (window->width() <= room.width() && window->height() <= room.height()))
            return;
        window->resize(window->size().boundedTo(room).expandedTo(window->minimumSize()));
    }

    // Windows shown and not yet exposed: their frame is not known yet.
    QHash<QWindow *, QPointer<QWidget>> m_framing;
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

QMargins frameMargins(const QWidget *window)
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
    if (!largest.isNull())
        return largest;
    // Nothing framed shows yet: a title bar and thin borders, as most window managers draw.
    return QMargins(2, 32, 2, 4);
}

QSize room(const QWidget *window)
{
    const QRect area = availableArea(window);
    const QMargins frame = frameMargins(window);
    return QSize(std::max(0, area.width() - frame.left() - frame.right()),
                 std::max(0, area.height() - frame.top() - frame.bottom()));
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
    const QMargins frame = frameMargins(window);
    // A window's position is that of its frame (Qt places the frame there).
    const QRect frameRect(window->pos(), window->size().grownBy(frame));
    const QPoint at = placeInside(frameRect, area);
    if (at != window->pos())
        window->move(at);
}

void fitToContent(QWidget *window)
{
    if (!window)
        return;
    window->resize(window->sizeHint().boundedTo(room(window)).expandedTo(window->minimumSize()));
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
