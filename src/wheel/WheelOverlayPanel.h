#pragma once
#include <functional>
// The overlay window: frameless, above other windows, never focused, never taking the
// pointer, translucent where a compositing manager blends it, otherwise shaped to the
// wheel with a copy of the screen behind it painted under the glass, frosted.
#include <QWidget>

class WheelOverlayView;

class WheelOverlayPanel : public QWidget
{
    Q_OBJECT
public:
    explicit WheelOverlayPanel(std::function<bool()> isCompositing = {}, QWidget *parent = nullptr);

    void setHostingView(WheelOverlayView *view);
    WheelOverlayView *hostingView() const { return m_view; }

    // Places the window at frame (logical global coordinates) and shows it without
    // activating it; level 102 raises it above our own windows as well.
    void orderFront(const QRect &frame, int level);
    void orderOut();
    int level() const { return m_level; }
    bool isCompositing() const { return m_compositing; }
    // What of the window shows on the screen (empty: all of it).
    QRegion shape() const;

private:
    void updateShape();

    WheelOverlayView *m_view = nullptr;
    int m_level = 101;
    std::function<bool()> m_isCompositing;
    bool m_compositing = false;
};
