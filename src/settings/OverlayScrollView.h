#pragma once
// A vertical scroll container whose scroller never takes room from the content: a thin
// bar drawn over the content's trailing edge, invisible until the user scrolls or points
// at the area, and gone again 0.35 s after scrolling ends or the pointer leaves. The
// library lists put their row stacks in it. The content is laid out at the view's width
// and at its own height, top-leading; nothing scrolls horizontally. No timer runs while
// nothing happens. The container itself never takes the keyboard focus; what it holds does.
#include <QScrollArea>

class QScrollBar;
class QTimer;

class OverlayScrollView : public QScrollArea
{
    Q_OBJECT
public:
    static constexpr int hideDelayMs = 350;
    // Width of the overlay scroller (the mini control size).
    static constexpr int scrollerWidth = 7;

    explicit OverlayScrollView(QWidget *parent = nullptr);

    // Replaces the content (the view owns it).
    void setContent(QWidget *content);
    QWidget *content() const { return widget(); }

    // The trailing inset that keeps a row's trailing controls clear of the scroller.
    static int overlayScrollerTrailingPadding(int extra = 0) { return scrollerWidth + extra; }

    // Whether the overlay scroller shows now.
    bool isScrollerVisible() const;
    QScrollBar *overlayScroller() const { return m_scroller; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    void placeScroller();
    void showScroller();
    void scheduleHide();

    QScrollBar *m_scroller = nullptr;
    QTimer *m_hideTimer = nullptr;
    bool m_hovered = false;
};
