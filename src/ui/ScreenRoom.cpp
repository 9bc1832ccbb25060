#include "ui/ScreenRoom.h"

#include "ui/ApplicationFilters.h"
#include "ui/RoomScrollArea.h"

#include <QApplication>
#include <QEvent>
#include <QWindowStateChangeEvent>
#include <QPointer>
#include <QScreen>
#include <QHash>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace {

// A window the window manager manages, framed or frameless (a notice panel): not a pop-up,
// a tool tip or an overlay that bypasses it, nor one whose owner places it itself. One
// maximised, full-screen or minimised is the window manager's to fit, through every screen
// change: only a window in its normal state is fitted.
bool isFittedWindow(const QWidget *w)
{
    if (!w || !w->isWindow() || w->property("kestavonPlacesItself").toBool()
        || (w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)))
        return false;
    const Qt::WindowType type = w->windowType();
    return (type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet)
        && !w->windowFlags().testFlag(Qt::X11BypassWindowManagerHint);
}

bool isFrameless(const QWidget *w)
{
    return w && w->window()->windowFlags().testFlag(Qt::FramelessWindowHint);
}

// The frame the window manager has told for the window. Only a mapped window's frame
// counts: while the window manager is still framing a window (reparenting it, sizing and
// moving its frame, before it sets _NET_FRAME_EXTENTS and maps it), Qt reads the frame
// from where the window sits in a frame not laid out yet, which gives sides of zero, or
// of the frame's whole size, or below zero. A frameless window has none (though its
// window manager may put it in a frame of no size, and Qt read nonsense the same way).
QMargins knownFrame(const QWidget *w)
{
    QWindow *handle = w->windowHandle();
    if (!handle || !w->isVisible() || !handle->isExposed() || isFrameless(w))
        return QMargins();
    const QMargins frame = handle->frameMargins();
    const bool plausible = frame.left() >= 0 && frame.top() >= 0 && frame.right() >= 0 && frame.bottom() >= 0;
    return plausible ? frame : QMargins();
}

QMargins largerSides(const QMargins &a, const QMargins &b)
{
    return QMargins(std::max(a.left(), b.left()), std::max(a.top(), b.top()), std::max(a.right(), b.right()),
                    std::max(a.bottom(), b.bottom()));
}

// At a fractional scale the area and the frame are rounded to whole logical pixels (a
// frame of 20 screen pixels is 13 at 1.5, an area 1051 pixels tall 701): one pixel less
// keeps the sum inside.
int roundingSlack(const QWidget *window)
{
    const qreal ratio = window ? window->devicePixelRatioF() : 1;
    return std::floor(ratio) == ratio ? 0 : 1;
}

// Where the window's client area is: where its platform window is once the window is
// mapped, else where the widget is about to show it. The widget's own place can be wrong
// once it maps: when the window manager puts a window where Qt created it, Qt sees no move
// from the place it last heard of and tells the widget none, and the widget keeps the
// place it had asked for.
QRect clientRect(const QWidget *w)
{
    const QWindow *handle = w->windowHandle();
    return handle && handle->isExposed() ? handle->geometry() : w->geometry();
}

// A window not mapped yet whose place Qt or the window manager chooses: a dialog is centred
// on its owner as it shows (after the application's filters have seen its Show event), a
// window with no place of its own is placed by the window manager. It is left to them
// until it maps.
bool placedByOthers(const QWidget *w)
{
    const QWindow *handle = w->windowHandle();
    return !w->testAttribute(Qt::WA_Moved) && !(handle && handle->isExposed());
}

// Puts the window's client area at topLeft. QWidget::move() places the frame as Qt last
// heard of it, which lags behind the window manager (none at all before the first configure
// event after framing): moving by the difference puts the client area where it belongs.
// When the widget already thinks it is there, its platform window is told.
void placeClient(QWidget *window, QPoint topLeft)
{
    if (window->geometry().topLeft() != topLeft)
        window->move(window->pos() + (topLeft - window->geometry().topLeft()));
    QWindow *handle = window->windowHandle();
    if (handle && handle->isExposed() && handle->position() != topLeft)
        handle->setPosition(topLeft);
}

// The window's scrolling areas take the height the room of its screen leaves them (before
// the window is sized to that room: they make it smaller).
void fitScrollAreas(QWidget *window)
{
    const QList<RoomScrollArea *> areas = window->findChildren<RoomScrollArea *>();
    for (RoomScrollArea *area : areas)
        area->fit();
}

// Fits each framed window as it shows, and again once the window manager has framed it.
// The window manager tells the frame in its own time: Qt may read it at the first event
// after the window maps, or (when _NET_FRAME_EXTENTS comes after the window's last
// configure and expose events) only later, with no event of its own. So a window that shows
// is fitted again on its own moves, sizes and exposures, and from the time it maps on a
// short timer, until its frame is known, the window fits it and nothing changed since the
// last tick; when the window manager never tells a frame, for a bounded number of ticks.
// The timer runs only while such a mapped window waits.
class RoomKeeper : public QObject
{
public:
    explicit RoomKeeper(QObject *parent) : QObject(parent)
    {
        m_timer.setInterval(SettleInterval);
        connect(&m_timer, &QTimer::timeout, this, &RoomKeeper::tick);
        const QList<QScreen *> screens = QGuiApplication::screens();
        for (QScreen *screen : screens)
            watch(screen);
        connect(qApp, &QGuiApplication::screenAdded, this, &RoomKeeper::watch);
        // A monitor taken away hands its windows to another screen, whose area may not
        // change: they are fitted again there, once Qt has moved them.
        connect(qApp, &QGuiApplication::screenRemoved, this, [this] { refit(nullptr); }, Qt::QueuedConnection);
    }

    bool isSettling() const { return !m_settling.isEmpty(); }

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
                if (widget->isVisible() && isFittedWindow(widget) && !placedByOthers(widget))
                    ScreenRoom::moveInside(widget);
            }
            [[fallthrough]];
        case QEvent::Move:
            if (watched->isWidgetType() && event->spontaneous() && m_settling.contains(static_cast<QWidget *>(watched)))
                settle(static_cast<QWidget *>(watched));
            break;
        case QEvent::WindowStateChange:
            // The window manager gave the window back (no longer maximised, full-screen or
            // minimised), where it was before, which the screen may no longer have room for.
            if (watched->isWidgetType()
                && (static_cast<QWindowStateChangeEvent *>(event)->oldState()
                    & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))) {
                auto *widget = static_cast<QWidget *>(watched);
                if (widget->isVisible() && isFittedWindow(widget))
                    fitAgain(widget);
            }
            break;
        case QEvent::Expose:
            if (watched->isWindowType() && static_cast<QWindow *>(watched)->isExposed() && !m_settling.isEmpty())
                for (const Settling &entry : m_settling.values())
                    if (entry.window && entry.window->windowHandle() == watched) {
                        settle(entry.window);
                        if (!m_timer.isActive())
                            m_timer.start();
                    }
            break;
        default:
            break;
        }
        return false;
    }

private:
    static constexpr int SettleInterval = 100; // ms
    static constexpr int MostTicks = 50;

    struct Settling
    {
        QPointer<QWidget> window;
        QRect lastFrame; // the frame at the last tick, once known
        int ticks = 0;   // since the window mapped
    };

    // A screen's free area changed (a resolution changed, a panel came or went): every
    // window shown on it is fitted again, as when it showed.
    void watch(QScreen *screen)
    {
        connect(screen, &QScreen::availableGeometryChanged, this, [this, screen] { refit(screen); });
    }

    // Every window shown on the screen (on any, given none) is fitted again.
    void refit(const QScreen *screen)
    {
        const QList<QWidget *> windows = QApplication::topLevelWidgets();
        for (QWidget *window : windows)
            if (window->isVisible() && (!screen || window->screen() == screen) && isFittedWindow(window))
                fitAgain(window);
    }

    // A shown window is fitted again, as when it showed.
    void fitAgain(QWidget *window)
    {
        shown(window);
        if (window->windowHandle() && window->windowHandle()->isExposed() && !m_timer.isActive())
            m_timer.start();
    }

    void shown(QWidget *window)
    {
        if (!isFittedWindow(window))
            return;
        fitScrollAreas(window);
        const QSize room = ScreenRoom::room(window);
        if (!room.isEmpty() && (window->width() > room.width() || window->height() > room.height()))
            window->resize(window->size().boundedTo(room).expandedTo(window->minimumSize()));
        if (!placedByOthers(window))
            ScreenRoom::moveInside(window);
        m_settling.insert(window, Settling{window, QRect(), 0});
    }

    // Puts the window right for the frame the window manager told: sized down to the room
    // that frame leaves, moved into the area. True when the frame is known and the window
    // needed nothing.
    bool settle(QWidget *window)
    {
        if (!isFittedWindow(window))
            return true;
        if (!window->isVisible() || (knownFrame(window).isNull() && !isFrameless(window)))
            return false;
        fitScrollAreas(window);
        const QSize room = ScreenRoom::room(window);
        const QSize fitting = window->size().boundedTo(room).expandedTo(window->minimumSize());
        const bool sized = !room.isEmpty() && fitting != window->size();
        if (sized)
            window->resize(fitting);
        const bool moved = ScreenRoom::moveInside(window);
        return !sized && !moved;
    }

    void tick()
    {
        bool waiting = false; // a mapped window still waits
        // Fitting a window sends it events at once: the list is walked by a copy of its keys.
        const QList<QWidget *> shownWindows = m_settling.keys();
        for (QWidget *key : shownWindows) {
            const auto it = m_settling.find(key);
            if (it == m_settling.end())
                continue;
            QWidget *window = it->window;
            if (!window) {
                m_settling.erase(it);
                continue;
            }
            if (!window->windowHandle() || !window->windowHandle()->isExposed())
                continue; // its Expose event comes when it maps
            const bool fits = settle(window);
            const QMargins frame = knownFrame(window);
            const bool known = !frame.isNull() || isFrameless(window);
            const QRect now = known ? clientRect(window).marginsAdded(frame) : QRect();
            const auto entry = m_settling.find(key);
            if (entry == m_settling.end())
                continue;
            if ((fits && now == entry->lastFrame) || ++entry->ticks >= MostTicks) {
                m_settling.erase(entry);
                continue;
            }
            entry->lastFrame = now;
            waiting = true;
        }
        if (!waiting)
            m_timer.stop();
    }

    // Windows shown whose frame has not settled yet.
    QHash<QWidget *, Settling> m_settling;
    QTimer m_timer;
};

RoomKeeper *roomKeeper = nullptr;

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
    if (isFrameless(window))
        return QMargins();
    if (window) {
        if (const QMargins own = knownFrame(window->window()); !own.isNull())
            return own;
    }
    QMargins largest;
    const auto windows = QApplication::topLevelWidgets();
    for (const QWidget *w : windows)
        if (isFittedWindow(w))
            largest = largerSides(largest, knownFrame(w));
    return largest;
}

QMargins frameMargins(const QWidget *window)
{
    if (isFrameless(window))
        return QMargins();
    if (const QMargins known = knownFrameMargins(window); !known.isNull())
        return known;
    // Nothing framed shows yet: a title bar and thin borders, as most window managers draw.
    return QMargins(2, 32, 2, 4);
}

QSize room(const QWidget *window)
{
    const QRect area = availableArea(window);
    const QMargins frame = frameMargins(window);
    const int rounding = roundingSlack(window);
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

bool moveInside(QWidget *window)
{
    if (!window)
        return false;
    const int rounding = roundingSlack(window);
    const QRect area = availableArea(window).adjusted(0, 0, -rounding, -rounding);
    if (area.isEmpty())
        return false;
    // The frame around the client area: the window manager's once it has told it, else
    // estimated.
    const QMargins frame = frameMargins(window);
    const QRect client = clientRect(window);
    const QRect frameRect = client.marginsAdded(frame);
    const QPoint offset = placeInside(frameRect, area) - frameRect.topLeft();
    if (offset.isNull())
        return false;
    placeClient(window, client.topLeft() + offset);
    return true;
}

bool isSettling()
{
    return roomKeeper && roomKeeper->isSettling();
}

void installForApplication()
{
    if (roomKeeper || !qApp)
        return;
    roomKeeper = new RoomKeeper(qApp);
    QObject::connect(roomKeeper, &QObject::destroyed, [] { roomKeeper = nullptr; });
    ApplicationFilters::install(ApplicationFilter::ScreenRoom, roomKeeper);
}

} // namespace ScreenRoom
