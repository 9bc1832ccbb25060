#pragma once
// Draws one action row of the library: the kind's symbol (or the application's icon),
// the label over its summary, and the edit and delete buttons at the trailing edge, with
// the hover fill. Knows the rectangles of those parts, so the list view can hit-test
// clicks and drags against exactly what is drawn.
#include <QHash>
#include <QStyledItemDelegate>

class ActionLibraryRowDelegate : public QStyledItemDelegate
{
Q_OBJECT
public:
    enum class Part { none, dragArea, editButton, deleteButton };

    // What the view tells the delegate about the rows' state.
    struct State
    {
        int hoveredRow = -1;
        // The hover fill of each row that shows one, 0..1 (it fades over 0.12 s).
        QHash<int, qreal> hoverLevels;
        Part hoveredPart = Part::none;
        int dropTargetRow = -1;
        bool dark = false;
        // Room kept free at the trailing edge for the overlay scroller.
        int scrollerInset = 8;
    };

    explicit ActionLibraryRowDelegate(QObject *parent = nullptr);

    void setState(const State &state) { m_state = state; }
    const State &state() const { return m_state; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The height of every row (uniform).
    static int rowHeight();
    // The parts of a row drawn in `rowRect`.
    QRect editButtonRect(const QRect &rowRect) const;
    QRect deleteButtonRect(const QRect &rowRect) const;
    Part partAt(const QRect &rowRect, const QPoint &pos) const;
    // The label and the summary as the row in `rowRect` draws them (each on one line cut
    // with "…" to the room it has), as a screen reader reads the row.
    QString shownName(const QModelIndex &index, const QRect &rowRect) const;

    static QFont titleFont();
    static QFont subtitleFont();

private:
    // The width the label and the summary are drawn in.
    int textWidth(const QRect &rowRect) const;

    State m_state;
};
