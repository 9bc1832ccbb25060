/*
 * Lays out and paints a library row, and answers which part of it a point hits. The geometry hangs
 * together from the trailing edge: the delete button is placed first, the edit button relative to
 * it, and the text takes what is left. Painting, hit testing and the accessible name go through
 * the same rectangle and eliding helpers, so they agree with one another. Hover, drop target,
 * colour scheme and scroller room come from the state the view sets, so that state must be current
 * before a paint or a hit test.
 */
#include "settings/ActionLibraryRowDelegate.h"

#include "settings/ActionLibraryListModel.h"
#include "settings/ActionLibraryRow.h"
#include "ui/FocusRing.h"
#include "ui/WheelSymbolIcon.h"
#include "wheel/WheelGeometry.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kSymbolSize = 16;
constexpr int kButtonSymbolSize = 15;

QColor primaryText(bool dark)
{
    return dark ? QColor(255, 255, 255, 217) : QColor(0, 0, 0, 217);
}

QColor secondaryText(bool dark)
{
    return dark ? QColor(255, 255, 255, 140) : QColor(0, 0, 0, 128);
}

QColor accentBlue(bool dark)
{
    return dark ? QColor(10, 132, 255) : QColor(0, 122, 255);
}

QColor destructiveRed(bool dark)
{
    return dark ? QColor(255, 69, 58) : QColor(255, 59, 48);
}

// The label and the summary as a row draws them, each on one line cut with "…" to `width`.
QString rowShownLabel(const QString &label, const QFontMetrics &metrics, int width)
{
    return metrics.elidedText(WheelGeometry::shownText(label), Qt::ElideRight, width);
}

QString rowShownSummary(const QModelIndex &index, const QFontMetrics &metrics, int width)
{
    return metrics.elidedText(index.data(ActionLibraryListModel::SubtitleRole).toString(), Qt::ElideRight, width);
}

} // namespace

ActionLibraryRowDelegate::ActionLibraryRowDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

QFont ActionLibraryRowDelegate::titleFont()
{
    QFont f = QApplication::font();
    // The measure is applied as a pixel size, in the same device-independent pixels as the row's
    // other measures, so the font does not vary with the screen's points-per-inch setting.
    f.setPixelSize(ActionLibraryRow::titlePointSize);
    f.setWeight(QFont::DemiBold);
    return f;
}

QFont ActionLibraryRowDelegate::subtitleFont()
{
    QFont f = QApplication::font();
    f.setPixelSize(ActionLibraryRow::subtitlePointSize);
    return f;
}

int ActionLibraryRowDelegate::rowHeight()
{
    // Measured on the first call and then kept, so rows share one height; the application object
    // must exist by then because the fonts derive from its font.
    static const int height = [] {
        const int text = QFontMetrics(titleFont()).height() + ActionLibraryRow::titleSubtitleSpacing
                         + QFontMetrics(subtitleFont()).height();
        // The taller of text block and button decides. With font heights of 17 and 15 the text
        // needs 17 + 2 + 15 = 34, more than the button's 24, and the row becomes 34 + 8 = 42.
        return qMax(text, ActionLibraryRow::buttonSize) + 2 * ActionLibraryRow::verticalPadding;
    }();
    return height;
}

QSize ActionLibraryRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // The height does not depend on the index. The 200 is only a stand-by width for an option that
    // carries no rectangle yet.
    return QSize(option.rect.width() > 0 ? option.rect.width() : 200, rowHeight());
}

QRect ActionLibraryRowDelegate::deleteButtonRect(const QRect &row) const
{
    // QRect::right() is left + width - 1, hence the + 1. For a row at x 0, 400 wide, with an inset
    // of 8, the edge is 400 - 8 - 6 = 386 and the button starts at 362.
    const int right = row.right() + 1 - m_state.scrollerInset - ActionLibraryRow::extraTrailingPadding;
    const int s = ActionLibraryRow::buttonSize;
    return QRect(right - s, row.top() + (row.height() - s) / 2, s, s);
}

QRect ActionLibraryRowDelegate::editButtonRect(const QRect &row) const
{
    // Derived from the delete button, so a change of inset moves both together. In the 400-wide
    // example it starts at 362 - 32 = 330.
    return deleteButtonRect(row).translated(-(ActionLibraryRow::buttonSize + ActionLibraryRow::buttonSpacing), 0);
}

int ActionLibraryRowDelegate::textWidth(const QRect &row) const
{
    const int textLeft = row.left() + ActionLibraryRow::leadingPadding + ActionLibraryRow::iconWidth
                         + ActionLibraryRow::iconTitleSpacing;
    // In the same example the text starts at 36 and gets 330 - 8 - 36 = 286 pixels. A row too
    // narrow for its buttons gives 0 instead of a negative width.
    return qMax(0, editButtonRect(row).left() - ActionLibraryRow::buttonSpacing - textLeft);
}

QString ActionLibraryRowDelegate::shownName(const QModelIndex &index, const QRect &row) const
{
    // The width, fonts and eliding helpers are those paint() uses, so the spoken text is cut where
    // the drawn text is. An empty summary drops the separator too.
    const int width = textWidth(row);
    const QString title = rowShownLabel(index.data(ActionLibraryListModel::ActionRole).value<ActionItem>().label,
                                        QFontMetrics(titleFont()), width);
    const QString subtitle = rowShownSummary(index, QFontMetrics(subtitleFont()), width);
    return subtitle.isEmpty() ? title : title + QStringLiteral("，") + subtitle;
}

ActionLibraryRowDelegate::Part ActionLibraryRowDelegate::partAt(const QRect &row, const QPoint &pos) const
{
    if (!row.contains(pos))
        return Part::none;
    // The buttons are tested before the drag area, and what remains counts as no part: the gap
    // before the edit button, the gap between the buttons and the strip behind the delete button.
    // In the 400-wide example dragging works for x below 322.
    if (editButtonRect(row).contains(pos))
        return Part::editButton;
    if (deleteButtonRect(row).contains(pos))
        return Part::deleteButton;
    // The drag area ends where the buttons' stack spacing begins.
    if (pos.x() < editButtonRect(row).left() - ActionLibraryRow::buttonSpacing)
        return Part::dragArea;
    return Part::none;
}

void ActionLibraryRowDelegate::paint(QPainter *p, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    const ActionItem action = index.data(ActionLibraryListModel::ActionRole).value<ActionItem>();
    const QRect row = option.rect;
    const bool dark = m_state.dark;
    // The symbols are requested at the device's pixel ratio so that they stay sharp on scaled
    // screens; without a device the ratio is 1.
    const qreal dpr = p->device() ? p->device()->devicePixelRatioF() : 1.0;
    // Pen, brush, font and render hint change below; the restore at the end keeps them from
    // leaking into the next row painted with this painter.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);

    // A drop target gets the full fill at once and overrides any fading hover. Other rows take
    // their own level, so several can fade at the same time; a level of 0.5 gives an opacity of
    // 0.05, and a row missing from the hash gets none.
    const qreal level = index.row() == m_state.dropTargetRow ? 1.0 : m_state.hoverLevels.value(index.row(), 0.0);
    if (level > 0) {
        QPainterPath path;
        path.addRoundedRect(QRectF(row), ActionLibraryRow::cornerRadius, ActionLibraryRow::cornerRadius);
        QColor fill = accentBlue(dark);
        fill.setAlphaF(float(0.1 * level));
        p->fillPath(path, fill);
    }
    // The list's current row while the list has the focus and its window shows its
    // focus marks (ui/FocusRing).
    if ((option.state & QStyle::State_HasFocus) && (option.state & QStyle::State_KeyboardFocusChange))
        FocusRing::paint(*p, QRectF(row), ActionLibraryRow::cornerRadius,
                         FocusRing::colour(dark ? ColorScheme::Dark : ColorScheme::Light));

    // Icon: the application's or file's own icon for an open action with a target, else
    // the symbol tinted with the kind's colour.
    const int x0 = row.left() + ActionLibraryRow::leadingPadding;
    const int cy = row.top() + row.height() / 2;
    const QIcon appIcon = index.data(ActionLibraryListModel::IconRole).value<QIcon>();
    // A null icon from the model is what selects the tinted symbol, so the choice between the two
    // is made by the model.
    if (!appIcon.isNull()) {
        appIcon.paint(p, QRect(x0, cy - 10, 20, 20));
    } else {
        const QPixmap symbol = WheelSymbolIcon::pixmap(action.displayIcon(), kSymbolSize,
                                                       ActionLibraryRow::typeColour(action.type, dark), dpr);
        p->drawPixmap(QPoint(x0 + (ActionLibraryRow::iconWidth - kSymbolSize) / 2, cy - kSymbolSize / 2), symbol);
    }

    // Label over summary, each cut to one line.
    const int textLeft = x0 + ActionLibraryRow::iconWidth + ActionLibraryRow::iconTitleSpacing;
    const int textWidth = this->textWidth(row);
    const QFont tf = titleFont();
    const QFont sf = subtitleFont();
    const QFontMetrics tm(tf), sm(sf);
    const int blockHeight = tm.height() + ActionLibraryRow::titleSubtitleSpacing + sm.height();
    // Label, gap and summary are centred as one block on the same line as the icon. The label
    // keeps its position when the summary is empty, as the block height comes from the fonts
    // alone.
    int y = cy - blockHeight / 2;
    p->setFont(tf);
    p->setPen(primaryText(dark));
    p->drawText(QRect(textLeft, y, textWidth, tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                rowShownLabel(action.label, tm, textWidth));
    y += tm.height() + ActionLibraryRow::titleSubtitleSpacing;
    p->setFont(sf);
    p->setPen(secondaryText(dark));
    p->drawText(QRect(textLeft, y, textWidth, sm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                rowShownSummary(index, sm, textWidth));

    // The two borderless buttons; the one under the pointer is drawn stronger.
    const bool rowHovered = index.row() == m_state.hoveredRow;
    const auto drawButton = [&](const QRect &r, const char *symbol, QColor colour, Part part) {
        if (rowHovered && m_state.hoveredPart == part) {
            QColor back = primaryText(dark);
            back.setAlphaF(0.08f);
            p->setPen(Qt::NoPen);
            p->setBrush(back);
            p->drawRoundedRect(QRectF(r), 5, 5);
        } else {
            // The colour is a by-value copy, so dimming stays with this button. Multiplying keeps
            // the colour's own transparency: an alpha of about 0.5 becomes about 0.43.
            colour.setAlphaF(colour.alphaF() * 0.85f);
        }
        const QPixmap pm = WheelSymbolIcon::pixmap(QString::fromLatin1(symbol), kButtonSymbolSize, colour, dpr);
        p->drawPixmap(QPoint(r.left() + (r.width() - kButtonSymbolSize) / 2,
                             r.top() + (r.height() - kButtonSymbolSize) / 2),
                      pm);
    };
    drawButton(editButtonRect(row), "square.and.pencil", secondaryText(dark), Part::editButton);
    drawButton(deleteButtonRect(row), "trash", destructiveRed(dark), Part::deleteButton);
    p->restore();
}
