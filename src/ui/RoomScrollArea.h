#pragma once
// A scroll area as tall as its content where the screen has room for it, and as tall as
// the room leaves (ScreenRoom::room, less what the rest of its window needs) where not:
// then the content scrolls inside, by the mouse wheel, the scroll bar and, once a control
// inside takes the focus, Tab (the area shows the focused control). So with the width: as
// wide as the content's size hint where the room allows, else as the room leaves, the
// content giving way down to its least width. The size follows the content as it grows or
// shrinks, and the room: ScreenRoom fits every such area of a window when the window shows
// and when its screen changes, before it sizes the window to the room.
#include <QScrollArea>

class RoomScrollArea : public QScrollArea
{
    Q_OBJECT
public:
    explicit RoomScrollArea(QWidget *content, QWidget *parent = nullptr);

    // The content shown (the area takes it over).
    void setContent(QWidget *content);

    // Whether the area itself takes the focus (Tab stops at it, the arrow keys, Page Up and
    // Page Down scroll, and it shows the focus ring round the content) while its content
    // does not all show: for a content with no control of its own, a text.
    void setKeysScroll(bool on);
    // At most this tall even where the room is larger (none by default).
    void setMostHeight(int height);

    // Takes the height the content and the room of the screen the window is on give now.
    void fit();
    // Whether the content does not all show (it scrolls).
    bool scrolls() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // The content's size at the width the room leaves it, and the least height it takes there.
    QSize contentSize() const;
    int leastContentHeight() const;

    int m_height = -1; // as fitted; the content's height until the first fit
    int m_widthRoom = QWIDGETSIZE_MAX; // the width the room leaves the content, as fitted
    // The content's height for its width, as last measured, and what it was measured for.
    mutable QSize m_measuredHint;
    mutable int m_measuredWidth = -1;
    mutable int m_measuredHeight = 0;
    int m_mostHeight = QWIDGETSIZE_MAX;
    bool m_keysScroll = false;
    bool m_fitting = false;
};
