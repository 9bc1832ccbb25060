#pragma once
// A text of at most a given number of lines, shortened in the middle when it does not
// fit (a long path keeps its start and its file name). Breaks anywhere, as paths have no
// spaces to break at.
#include <QWidget>

class MiddleElidedLabel : public QWidget
{
Q_OBJECT
public:
    explicit MiddleElidedLabel(int maximumLines, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return m_text; }
    void setColor(const QColor &colour);

    // The lines drawn at a width.
    QStringList linesForWidth(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_maximumLines;
    QString m_text;
    QColor m_colour;
};
