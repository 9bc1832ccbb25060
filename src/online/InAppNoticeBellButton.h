#pragma once
#include <QAbstractButton>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>

#include <functional>

class QPainter;

class InAppNoticeStore;

// The bell of the settings window's top bar: how many notices of the loaded history are
// unread (a red badge, "9+" from ten on), and a click that opens the notice window. The
// count comes only from the history, so until the notice window has loaded it the bell
// shows no badge. Redrawn whenever the store changes.
class InAppNoticeBellButton : public QAbstractButton
{
    Q_OBJECT
public:
    // How the button itself looks (the top bar's icon-button face with the bell symbol);
    // the badge is always drawn by the bell, over the face.
    struct Face
    {
        QSize size;
        QRect symbolFrame;   // the 18 by 18 frame of the symbol, which the badge hangs from
        std::function<void(QPainter &, const InAppNoticeBellButton &)> paint;
    };

    InAppNoticeBellButton(InAppNoticeStore &store, std::function<void()> action,
                          QWidget *parent = nullptr);
    void setFace(Face face);
    // The badge's rectangle for the current count (empty without a badge).
    QRectF badgeRect() const;
    bool isHovered() const { return m_hovered; }

    int unreadCount() const;
    // "" for none, the digit below ten, else "9+".
    static QString badgeText(int unreadCount);
    // "bell" without unread notices, else "bell.badge.fill".
    QString symbolName() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void storeChanged();

    InAppNoticeStore &m_store;
    std::function<void()> m_action;
    bool m_hovered = false;
    Face m_face;
};
