#pragma once
// Draws one row of the profile column: the application's icon (the globe for the global
// profile), the name (and the global row's subtitle) cut to one line, and at the trailing
// edge an application profile's switch or, on the edited global row, the accent dot. The
// edited row is tinted, the row under the pointer faintly, the current row of a focused
// list ringed, and an application row whose own configuration is off is dimmed. Knows the
// rectangles of those parts, so that the view hit-tests clicks against what is drawn.
#include <QStyledItemDelegate>

class AppProfileRowDelegate : public QStyledItemDelegate
{
Q_OBJECT
public:
    enum class Part { none, row, configSwitch };

    explicit AppProfileRowDelegate(QObject *parent = nullptr);

    // The row under the pointer (-1: none): it is tinted.
    void setHoveredRow(int row) { m_hoveredRow = row; }
    int hoveredRow() const { return m_hoveredRow; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The height a row takes in the list (its gap to the next row included).
    static int itemHeight(bool global);
    // The parts of a row whose list item lies at `item`.
    static QRect rowRect(const QRect &item);
    static QRect iconRect(const QRect &item);
    static QRect titleRect(const QRect &item, const QModelIndex &index);
    static QRect subtitleRect(const QRect &item, const QModelIndex &index);
    // Empty where the row has none (the global row, or the dot of a row not edited).
    static QRect switchRect(const QRect &item, const QModelIndex &index);
    static QRect dotRect(const QRect &item, const QModelIndex &index);
    static Part partAt(const QRect &item, const QModelIndex &index, const QPoint &pos);

    // The name as drawn at `width`: one line, cut with an ellipsis.
    static QString shownTitle(const QModelIndex &index, int width);
    // 0.55 for an application row whose own configuration is off, else 1.
    static double opacity(const QModelIndex &index);
    static QFont titleFont(bool edited);
    static QFont subtitleFont();

    // Measures of the row, in device-independent pixels.
    static constexpr int leadingPadding = 10;
    static constexpr int verticalPadding = 9;
    static constexpr int spacing = 10;
    static constexpr int iconSize = 30;
    static constexpr int titleSubtitleSpacing = 1;
    static constexpr int rowGap = 4;
    static constexpr int cornerRadius = 8;
    static constexpr int switchWidth = 26;
    static constexpr int switchHeight = 15;
    static constexpr int dotBoxWidth = 12; // an 8 dot and 4 of trailing padding
    static constexpr int dotSize = 8;
    // Trailing: the width of a mini overlay scroller plus 8.
    static int trailingPadding();

private:
    int m_hoveredRow = -1;
};
