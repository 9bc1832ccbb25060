#pragma once
// The icon grid of the action sheets: one cell per symbol of ActionItem::iconChoices (8
// columns of 36 with spacing 8, rows of 40), four rows visible and the rest scrolled. A
// cell is a button named, and tooltipped, with what a person calls its symbol
// (WheelSymbolIcon::spokenName; the symbol name is what is stored); the selected one is
// accent-tinted with an accent border. The grid is one stop for Tab, at its selected
// cell; arrow keys move the selection.
#include <QString>
#include <QWidget>

class QAbstractButton;
class QButtonGroup;
class QScrollArea;

class ActionIconPicker : public QWidget
{
Q_OBJECT
public:
    static constexpr int columns = 8;
    static constexpr int columnWidth = 36;
    static constexpr int spacing = 8;
    static constexpr int gridRowHeight = 40;
    static constexpr double visibleRows = 4;
    static constexpr int cellSize = 32; // the face; each cell is 2 wider on every side (focus ring)

    explicit ActionIconPicker(QWidget *parent = nullptr);

    QString selection() const { return m_selection; }
    void setSelection(const QString &symbolName);
    QAbstractButton *cell(const QString &symbolName) const;
    QScrollArea *scrollArea() const { return m_scroll; }
    // The height of the scrolled grid area: gridRowHeight x visibleRows - 8.
    static int gridAreaHeight() { return int(gridRowHeight * visibleRows - 8); }

Q_SIGNALS:
    void selectionChanged(const QString &symbolName);

private:
    QString m_selection;
    QScrollArea *m_scroll;
    QButtonGroup *m_group;
    QList<QAbstractButton *> m_cells;
};
