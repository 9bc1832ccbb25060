#pragma once
// The box above the shortcut controls that always shows the current value in readable
// form: 108 high, rounded, a red 2-point border and a countdown badge while recording,
// the text scrolling inside when it is long (with the keys too: the text is a stop for
// Tab, read as "快捷键" with the value as its description, and the box draws the focus
// ring round it).
#include <QWidget>

class QLabel;
class QScrollArea;

class ShortcutDisplayBox : public QWidget
{
Q_OBJECT
public:
    explicit ShortcutDisplayBox(QWidget *parent = nullptr);

    // The text, its font size, whether recording is on and the seconds left (the badge
    // shows while recording with one second or more).
    void setState(const QString &text, int fontSize, bool recording, int secondsRemaining);

    QString text() const;
    bool isRecording() const { return m_recording; }
    QString countdownText() const;
    QLabel *countdownLabel() const { return m_countdown; }
    QScrollArea *scrollArea() const { return m_scroll; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void restyle();

    QScrollArea *m_scroll;
    QLabel *m_label;
    QLabel *m_countdown;
    bool m_recording = false;
    int m_fontSize = 15;
};
