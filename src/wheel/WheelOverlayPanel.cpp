#include "wheel/WheelOverlayPanel.h"

#include "wheel/WheelOverlayView.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace {

// A copy of the screen under rect, at the screen's ratio, so that painting it under the
// wheel is a plain copy of pixels: Qt's grab.
QImage screenCopy(const QRect &rect)
{
    QScreen *screen = QGuiApplication::screenAt(rect.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    const QRect local = rect.translated(-screen->geometry().topLeft());
    QPixmap grab = screen->grabWindow(0, local.x(), local.y(), local.width(), local.height());
    if (grab.isNull())
        return {};
    // Its image, once the pixmap has let go of it.
    QImage image = grab.toImage();
    grab = QPixmap();
    image.setDevicePixelRatio(screen->devicePixelRatio());
    return image;
}

} // namespace

WheelOverlayPanel::WheelOverlayPanel(std::function<bool()> isCompositing, ScreenCopy copyScreen,
                                     ScreenChanged screenChanged, std::function<void()> endScreenWatch,
                                     QWidget *parent)
    // Kept away from the window manager as well: a managed tool window, once hidden, made
    // the window manager hand the focus to another window of ours instead of leaving it
    // with the application in front.
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                          | Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput
                          | Qt::NoDropShadowWindowHint | Qt::X11BypassWindowManagerHint)
    , m_isCompositing(std::move(isCompositing)), m_copyScreen(std::move(copyScreen)),
      m_screenChanged(std::move(screenChanged)), m_endScreenWatch(std::move(endScreenWatch))
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_X11NetWmWindowTypeNotification, false);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
    setWindowTitle(QStringLiteral("Kestavon Wheel"));
    m_compositing = m_isCompositing && m_isCompositing();
    setProperty("kestavonWindowLevel", m_level);
}

void WheelOverlayPanel::setHostingView(WheelOverlayView *view)
{
    m_view = view;
    view->setParent(this);
    view->setGeometry(rect());
    connect(view, &WheelOverlayView::coveredRegionChanged, this, &WheelOverlayPanel::updateShape);
}

void WheelOverlayPanel::updateShape()
{
    // The shape is the window system's: the window is cut to the wheel on the screen, and
    // the view still paints whole rectangles. A shape on the widget would clip every paint
    // event to it, and under a clip of that shape Qt's raster engine sends every row of
    // every drawing through its general path of spans.
    const QRegion shape = m_compositing || !m_view ? QRegion() : m_view->coveredRegion();
    if (m_view)
        m_view->setShape(shape);
    if (QWindow *window = windowHandle())
        window->setMask(shape);
}

QRegion WheelOverlayPanel::shape() const
{
    return windowHandle() ? windowHandle()->mask() : QRegion();
}

bool WheelOverlayPanel::takeBackdrop(const QRect &frame)
{
    if (!m_view || isVisible())
        return false;
    m_view->setBackdrop(QImage()); // the last copy goes first: its memory serves the new one
    m_compositing = m_isCompositing && m_isCompositing();
    if (m_compositing)
        return false;
    m_view->takeScreen(copyScreen(frame));
    return true;
}

void WheelOverlayPanel::dropBackdrop()
{
    if (m_view && !isVisible())
        m_view->setBackdrop(QImage());
    if (m_endScreenWatch)
        m_endScreenWatch();
}

void WheelOverlayPanel::drawFirstFrameAhead(const WheelCanvasView &canvas, double ratio)
{
    if (!m_view || isVisible())
        return;
    updateShape();
    m_view->drawFirstFrameAhead(canvas, ratio);
}

QImage WheelOverlayPanel::copyScreen(const QRect &frame) const
{
    QImage copy = m_copyScreen ? m_copyScreen(frame) : QImage();
    return copy.isNull() ? screenCopy(frame) : copy;
}

void WheelOverlayPanel::replaceBackdrop(const QRect &frame)
{
    // The old copy goes first: its memory serves the new one.
    m_view->setBackdrop(QImage());
    m_view->setBackdrop(copyScreen(frame));
}

void WheelOverlayPanel::orderFront(const QRect &frame, int level, bool backdropTaken)
{
    m_level = level;
    setProperty("kestavonWindowLevel", level); // how the activation policy sees this window
    bool wasVisible = isVisible();
    m_compositing = m_isCompositing && m_isCompositing();
    // A copy taken ahead shows the screen as it was then: what was drawn there since (a
    // window moved, raised or redrawn) is copied again.
    bool aheadCurrent = backdropTaken && !wasVisible && m_view && m_view->hasBackdrop()
                        && !(m_screenChanged && m_screenChanged(frame));
    if (m_view && m_compositing) {
        m_view->setBackdrop(QImage());
        aheadCurrent = false;
    } else if (m_view && aheadCurrent) {
        // Composed below, once the window is on its way.
    } else if (m_view && (!wasVisible || frame != geometry())) {
        // The backdrop must not show the wheel itself: take it with the window away.
        if (wasVisible) {
            hide();
            wasVisible = false;
        }
        replaceBackdrop(frame);
    }
    // Nothing asks any more what was drawn since a copy.
    if (m_endScreenWatch)
        m_endScreenWatch();
    setGeometry(frame);
    if (m_view)
        m_view->setGeometry(rect());
    create(); // the window exists before it shows: cut to the wheel from its first frame
    updateShape();
    if (!wasVisible)
        show();
    raise();
    // The copy taken ahead (frosted then) is composed while the server maps the window,
    // which paints once the server has exposed it.
    if (aheadCurrent)
        m_view->composeTakenScreen();
}

void WheelOverlayPanel::orderOut()
{
    hide();
}
