#pragma once
#include <functional>
// The overlay window: frameless, above other windows, never focused, never taking the
// pointer, translucent where a compositing manager blends it, otherwise shaped to the
// wheel with a copy of the screen behind it painted under the glass, frosted.
#include <QImage>
#include <QWidget>

class WheelCanvasView;
class WheelOverlayView;

class WheelOverlayPanel : public QWidget
{
    Q_OBJECT
public:
    // A copy of the screen under a frame (global logical coordinates), at the screen's ratio.
    using ScreenCopy = std::function<QImage(const QRect &frame)>;
    // Whether anything was drawn on the screen under frame since the last copy.
    using ScreenChanged = std::function<bool(const QRect &frame)>;

    // copyScreen: how the copy of the screen behind the window is taken (empty, or where
    // it gives nothing: a grab of the screen by Qt). screenChanged: asked when a copy taken
    // ahead is about to show (empty: the copy is shown as it is). endScreenWatch: called
    // once nothing will ask that any more (the copy ahead dropped, the window ordered front).
    explicit WheelOverlayPanel(std::function<bool()> isCompositing = {}, ScreenCopy copyScreen = {},
                               ScreenChanged screenChanged = {}, std::function<void()> endScreenWatch = {},
                               QWidget *parent = nullptr);

    void setHostingView(WheelOverlayView *view);
    WheelOverlayView *hostingView() const { return m_view; }

    // Places the window at frame (logical global coordinates) and shows it without
    // activating it; level 102 raises it above our own windows as well. backdropTaken: the
    // copy of the screen under frame was taken ahead (takeBackdrop while hidden); the view
    // paints it unless something was drawn there since: then it is copied again.
    void orderFront(const QRect &frame, int level, bool backdropTaken = false);
    // While the window is hidden: asks whether a compositing manager runs, and without one
    // gives the view the copy of the screen under frame that the window will paint when it
    // shows there, frosted (composed only once it shows). Returns whether it took one
    // (nothing is copied with a compositor).
    bool takeBackdrop(const QRect &frame);
    // Lets go of the copy taken ahead.
    void dropBackdrop();
    // While the window is hidden, after takeBackdrop: gives the window the shape it shows
    // with (or without) a compositor, and has the view draw ahead the first frame of an
    // opening of canvas at ratio over that copy, in that shape.
    void drawFirstFrameAhead(const WheelCanvasView &canvas, double ratio);
    void orderOut();
    int level() const { return m_level; }
    bool isCompositing() const { return m_compositing; }
    // What of the window shows on the screen (empty: all of it).
    QRegion shape() const;

private:
    void updateShape();
    void replaceBackdrop(const QRect &frame);
    QImage copyScreen(const QRect &frame) const;

    WheelOverlayView *m_view = nullptr;
    int m_level = 101;
    std::function<bool()> m_isCompositing;
    ScreenCopy m_copyScreen;
    ScreenChanged m_screenChanged;
    std::function<void()> m_endScreenWatch;
    bool m_compositing = false;
};
