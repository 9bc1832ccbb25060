#pragma once
// The container of one settings column: a vertical stack (spacing 12) padded 16 at the
// sides and 8 at the top, either exactly its width or at least its width and growing.
#include <QWidget>

class QVBoxLayout;

class SettingsColumn : public QWidget
{
    Q_OBJECT
public:
    SettingsColumn(double width, bool expandsHorizontally, double bottomPadding = 0, QWidget *parent = nullptr);

    void setColumnWidth(double width);
    double columnWidth() const { return m_width; }
    bool expandsHorizontally() const { return m_expands; }
    // Adds a child at the bottom of the stack; stretch as QBoxLayout takes it.
    void addContent(QWidget *widget, int stretch = 0);
    QVBoxLayout *stack() const { return m_stack; }

private:
    double m_width;
    bool m_expands;
    QVBoxLayout *m_stack;
};
