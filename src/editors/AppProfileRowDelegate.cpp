/*
 * Works out where each part of a row lies and paints the row from the model's roles. The
 * rectangles are not stored: each is derived from the item's rectangle, first the row without its
 * gap, then the content inside the padding, then the trailing box, and the text takes what is
 * left. paint and partAt use the same functions, so a changed measure moves drawing and clicks
 * together. The one state kept is the hovered row, which has to be set from outside; edited,
 * global and enabled come from the index on each call.
 */
#include "editors/AppProfileRowDelegate.h"

#include "editors/AppProfileListModel.h"
#include "editors/EditorColors.h"
#include "editors/MiniSwitch.h"
#include "settings/OverlayScrollView.h"
#include "ui/FocusRing.h"
#include "ui/OneLineLabel.h"
#include "ui/WheelSymbolIcon.h"

#include <QPainter>

#include <algorithm>

namespace {

bool isGlobalRow(const QModelIndex &index)
{
    return index.data(AppProfileListModel::GlobalRole).toBool();
}

bool isEditedRow(const QModelIndex &index)
{
    return index.data(AppProfileListModel::EditedRole).toBool();
}

// The row's content: the row less its padding.
QRect contentRect(const QRect &item)
{
    // An item 200 wide and 52 high at the origin gives a row 48 high, and content that starts at
    // 10, 9 and is 30 high.
    const QRect row = AppProfileRowDelegate::rowRect(item);
    return row.adjusted(AppProfileRowDelegate::leadingPadding, AppProfileRowDelegate::verticalPadding,
                        -AppProfileRowDelegate::trailingPadding(), -AppProfileRowDelegate::verticalPadding);
}

// The trailing box: the switch's, or the dot's (which keeps its room while hidden).
QRect trailingBox(const QRect &item, bool global)
{
    const QRect content = contentRect(item);
    const int width = global ? AppProfileRowDelegate::dotBoxWidth : AppProfileRowDelegate::switchWidth;
    const int height = global ? AppProfileRowDelegate::dotSize : AppProfileRowDelegate::switchHeight;
    // QRect::right() is the last pixel inside, so the 1 makes the box end flush with the content.
    // For content from 10 to 109, a switch starts at 110 - 26 = 84 and covers 84 to 109. In
    // content 30 high it sits (30 - 15) / 2 = 7 below the top, and the dot 11 below.
    return QRect(content.right() + 1 - width, content.top() + (content.height() - height) / 2, width, height);
}

// Height of the text block alone: one line for an application row, two lines and their spacing for
// the global one. itemHeight leaves edited at false, so picking a row for editing does not change
// its height.
int textHeight(bool global, bool edited = false)
{
    const int title = QFontMetrics(AppProfileRowDelegate::titleFont(edited)).height();
    if (!global)
        return title;
    return title + AppProfileRowDelegate::titleSubtitleSpacing
           + QFontMetrics(AppProfileRowDelegate::subtitleFont()).height();
}

// The column of the name (and subtitle), between the icon and the trailing box, centred
// (the name of the edited row is semibold, whose line may be higher).
QRect textColumn(const QRect &item, bool global, bool edited)
{
    const QRect content = contentRect(item);
    const int left = content.left() + AppProfileRowDelegate::iconSize + AppProfileRowDelegate::spacing;
    // One past the last text pixel. With the trailing box at 84 and the text starting at 50, this
    // is 74: the text is 24 wide and 10 pixels stay free before the box. In a list too narrow for
    // any text the difference turns negative and the width is held at 0.
    const int right = trailingBox(item, global).left() - AppProfileRowDelegate::spacing;
    const int height = textHeight(global, edited);
    // Two lines sit in the upper of two middle pixels, one line in the lower.
    const int top = content.top() + (content.height() - height - (global ? 1 : 0)) / 2;
    return QRect(left, top, std::max(0, right - left), height);
}

} // namespace

AppProfileRowDelegate::AppProfileRowDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

int AppProfileRowDelegate::trailingPadding()
{
    return OverlayScrollView::overlayScrollerTrailingPadding(8);
}

QFont AppProfileRowDelegate::titleFont(bool edited)
{
    return EditorColors::font(12, edited ? QFont::DemiBold : QFont::Normal);
}

QFont AppProfileRowDelegate::subtitleFont()
{
    return EditorColors::font(11);
}

// The tallest of icon, text and trailing part sets the height: where that is the icon, 30 + 2 * 9
// + 4 = 52. The measures are local statics, taken at the first call, because font metrics need a
// running QGuiApplication.
int AppProfileRowDelegate::itemHeight(bool global)
{
    // Measured once: every application row is as high as every other.
    static const int application = std::max({iconSize, textHeight(false), int(switchHeight)}) + 2 * verticalPadding;
    static const int globalRow = std::max({iconSize, textHeight(true), int(dotSize)}) + 2 * verticalPadding;
    return (global ? globalRow : application) + rowGap;
}

QSize AppProfileRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The height depends only on whether the row is the global one, not on its name or state. The
    // width is whatever the view offers.
    return QSize(std::max(option.rect.width(), 0), itemHeight(isGlobalRow(index)));
}

QRect AppProfileRowDelegate::rowRect(const QRect &item)
{
    // The gap belongs to the item but not to the row: it gets no tint, and partAt answers none
    // there.
    return item.adjusted(0, 0, 0, -rowGap);
}

QRect AppProfileRowDelegate::iconRect(const QRect &item)
{
    const QRect content = contentRect(item);
    return QRect(content.left(), content.top() + (content.height() - iconSize) / 2, iconSize, iconSize);
}

QRect AppProfileRowDelegate::titleRect(const QRect &item, const QModelIndex &index)
{
    const bool edited = isEditedRow(index);
    const QRect column = textColumn(item, isGlobalRow(index), edited);
    // One line high, at the top of the text column; on the global row the subtitle fills the rest.
    // Height and column use the same weight of font, so an edited row's semibold name fits its
    // rectangle.
    return QRect(column.left(), column.top(), column.width(), QFontMetrics(titleFont(edited)).height());
}

QRect AppProfileRowDelegate::subtitleRect(const QRect &item, const QModelIndex &index)
{
    if (!isGlobalRow(index))
        return {};
    const QRect title = titleRect(item, index);
    // bottom() is the last pixel of the name, hence the 1 before the spacing. A name 15 high
    // starting at 10 ends at 24, and the subtitle starts at 26.
    return QRect(title.left(), title.bottom() + 1 + titleSubtitleSpacing, title.width(),
                 QFontMetrics(subtitleFont()).height());
}

QRect AppProfileRowDelegate::switchRect(const QRect &item, const QModelIndex &index)
{
    // Views and accessors can take the empty rectangle to mean that the row has no switch.
    return isGlobalRow(index) ? QRect() : trailingBox(item, false);
}

QRect AppProfileRowDelegate::dotRect(const QRect &item, const QModelIndex &index)
{
    if (!isGlobalRow(index) || !isEditedRow(index))
        return {};
    // The box is 12 wide and the dot 8, so the last 4 pixels stay free. textColumn reserves the
    // box whether or not the dot shows, so the name keeps its room when the global row becomes the
    // edited one.
    const QRect box = trailingBox(item, true);
    return QRect(box.left(), box.top(), dotSize, dotSize);
}

AppProfileRowDelegate::Part AppProfileRowDelegate::partAt(const QRect &item, const QModelIndex &index,
                                                          const QPoint &pos)
{
    // Tested before the switch, so a point in the gap or beside the row is none. Inside an
    // application row the 26 by 15 switch then answers for an area of 34 by 23.
    if (!index.isValid() || !rowRect(item).contains(pos))
        return Part::none;
    // The switch takes a click a little around it, as its own control did in its row.
    if (switchRect(item, index).adjusted(-4, -4, 4, 4).contains(pos))
        return Part::configSwitch;
    return Part::row;
}

QString AppProfileRowDelegate::shownTitle(const QModelIndex &index, int width)
{
    // Measured in the font the name is drawn in: an edited row's semibold name can be cut at a
    // width where the normal one still fits. Passing the width of titleRect gives the text that
    // paint draws.
    return OneLineLabel::shownText(index.data(Qt::DisplayRole).toString(),
                                   QFontMetrics(titleFont(isEditedRow(index))), width);
}

double AppProfileRowDelegate::opacity(const QModelIndex &index)
{
    // The || binds tighter than the ?:, so a global row is 1.0 without its enabled role being
    // asked.
    return isGlobalRow(index) || index.data(AppProfileListModel::ConfigEnabledRole).toBool() ? 1.0 : 0.55;
}

// Paints from back to front: tint, icon, texts, trailing part, and the focus ring last. Painter
// changes stay between save and restore, since the view uses the same painter for its other rows.
void AppProfileRowDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QRect item = option.rect;
    const QRect row = rowRect(item);
    const QPalette &palette = option.palette;
    const QColor accent = EditorColors::accent(palette);
    const bool global = isGlobalRow(index);
    const bool edited = isEditedRow(index);
    // Hover comes from the stored row and not from the option's mouse-over state. With -1 no row
    // matches.
    const bool hovered = index.row() == m_hoveredRow;
    // The current row while the list has the focus and its window shows its focus marks
    // (ui/FocusRing): the one ring of the program, drawn at full strength on a dimmed row too.
    const bool focused = (option.state & QStyle::State_HasFocus) && (option.state & QStyle::State_KeyboardFocusChange);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // The whole row, fill and switch too, is dimmed while its own configuration is off.
    p->setOpacity(opacity(index));

    if (edited || hovered) {
        p->setPen(Qt::NoPen);
        // The edited tint replaces the hover tint instead of adding to it, so moving the pointer
        // over the edited row changes nothing.
        p->setBrush(EditorColors::withOpacity(accent, edited ? 0.14 : 0.07));
        p->drawRoundedRect(QRectF(row), cornerRadius, cornerRadius);
    }

    const QRect icon = iconRect(item);
    const qreal dpr = p->device() ? p->device()->devicePixelRatioF() : 1.0;
    if (global) {
        // The globe symbol at 22, medium, in the accent colour.
        const QPixmap globe = WheelSymbolIcon::pixmap(QStringLiteral("globe"), 22, accent, dpr);
        // The size in device-independent pixels is the one to centre with: a pixmap 44 pixels wide
        // at a ratio of 2 counts as 22 and sits (30 - 22) / 2 = 4 from the icon's left edge.
        const QSizeF size = globe.deviceIndependentSize();
        p->drawPixmap(QPointF(icon.left() + (icon.width() - size.width()) / 2,
                              icon.top() + (icon.height() - size.height()) / 2),
                      globe);
    } else {
        // If the model gives no icon, the value is a null QIcon and nothing is drawn; the name
        // still starts after the icon's place.
        index.data(Qt::DecorationRole).value<QIcon>().paint(p, icon);
    }

    const QRect title = titleRect(item, index);
    p->setFont(titleFont(edited));
    p->setPen(EditorColors::primary(palette));
    // The text is already cut to this width in this font, so drawText has no eliding left to do.
    p->drawText(title, int(Qt::AlignLeft | Qt::AlignVCenter) | Qt::TextSingleLine, shownTitle(index, title.width()));
    if (global) {
        const QRect subtitle = subtitleRect(item, index);
        p->setFont(subtitleFont());
        p->setPen(EditorColors::secondary(palette));
        p->drawText(subtitle, int(Qt::AlignLeft | Qt::AlignVCenter) | Qt::TextSingleLine,
                    OneLineLabel::shownText(index.data(AppProfileListModel::SubtitleRole).toString(),
                                            QFontMetrics(subtitleFont()), subtitle.width()));
        if (edited) {
            p->setPen(Qt::NoPen);
            p->setBrush(accent);
            p->drawEllipse(QRectF(dotRect(item, index)));
        }
    } else {
        // Only a picture of the switch, with no widget behind it: clicks on it have to be found
        // through partAt.
        MiniSwitch::paint(*p, QRectF(switchRect(item, index)),
                          index.data(AppProfileListModel::ConfigEnabledRole).toBool(), palette);
    }
    // Has to come before the ring: restoring ends the row's opacity, and at 0.55 the ring would be
    // dimmed with the rest.
    p->restore();
    if (focused)
        FocusRing::paint(*p, QRectF(row), cornerRadius, FocusRing::colour(palette));
}
