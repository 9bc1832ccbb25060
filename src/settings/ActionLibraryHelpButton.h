#pragma once
// The question mark beside the library title: secondary, accent while hovered; hovering
// shows the message in a small bubble 22 px right of and 4 px above the symbol's corner,
// over whatever lies below, taking no pointer events, gone when the pointer leaves. Tab
// reaches it too: while it has the keyboard focus it is ringed and shows the bubble, which
// follows it when the window is laid out anew (resized, columns widened).
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;

class ActionLibraryHelpButton : public QWidget
{
    Q_OBJECT
public:
    explicit ActionLibraryHelpButton(const QString &message, QWidget *parent = nullptr);
    bool isHovered() const { return m_hovered; }
    QString message() const { return m_message; }
    // The bubble while it shows; null otherwise.
    QWidget *bubble() const { return m_bubble; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void setHovered(bool hovered);
    void updateBubble();
    // The bubble beside the symbol, wherever the symbol now is in the window.
    void placeBubble();
    // Whether the symbol's moves in the window are watched: its own and its containers'.
    void watchMoves(bool watch);

    QString m_message;
    bool m_hovered = false;
    QPointer<QWidget> m_bubble;
};
