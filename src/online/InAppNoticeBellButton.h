#pragma once
#include <QAbstractButton>
#include <QString>

#include <functional>

class InAppNoticeStore;

// The bell of the settings window's top bar: how many notices of the loaded history are
// unread (a red badge, "9+" from ten on), and a click that opens the notice window. The
// count comes only from the history, so until the notice window has loaded it the bell
// shows no badge. Redrawn whenever the store changes.
class InAppNoticeBellButton : public QAbstractButton
{
    Q_OBJECT
public:
    InAppNoticeBellButton(InAppNoticeStore &store, std::function<void()> action,
                          QWidget *parent = nullptr);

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
};
