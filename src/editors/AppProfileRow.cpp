/*
 * Lays out one row from a Config of texts and callbacks, and turns mouse, key and menu input into
 * calls of those callbacks. Input leaves m_selected and m_configEnabled alone: the owner answers a
 * request by calling setSelectedProfile or setConfigEnabled, and these bring the widgets in line.
 * restyle gathers what depends on the selection and the palette, so it runs after a change of
 * either. Which child widgets exist is settled in the constructor, so later code tests m_subtitle,
 * m_switch and m_dot for null.
 */
#include "editors/AppProfileRow.h"

#include "editors/EditorColors.h"
#include "editors/MiniSwitch.h"
#include "settings/ContextMenuDeleteButton.h"
#include "settings/OverlayScrollView.h"
#include "ui/MenuOwnerAccessible.h"
#include "ui/OneLineLabel.h"
#include "ui/WheelSymbolIcon.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Takes the accent from the palette at each paint, so it follows a palette change without help
// from restyle, which only shows or hides it.
class AccentDot : public QWidget
{
public:
    explicit AccentDot(QWidget *parent) : QWidget(parent) { setFixedSize(12, 8); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(EditorColors::accent(palette()));
        p.drawEllipse(QRectF(0, 0, 8, 8)); // 4 of trailing padding after it
    }
};

// The row's context menu, while open, is found under the row. Registered before any row
// exists.
const bool profileRowMenusRegistered =
    MenuOwnerAccessible::registerClass("AppProfileRow", MenuOwnerAccessible::contextMenusOfOwner());

// Colour and pixel ratio are baked into the pixmap, so a new accent needs a new pixmap; restyle
// makes one for the global row.
QPixmap globePixmap(const QColor &accent, double devicePixelRatio)
{
    // The globe symbol at 22, medium, in the accent colour.
    return WheelSymbolIcon::pixmap(QStringLiteral("globe"), 22, accent, devicePixelRatio);
}

} // namespace

AppProfileRow::AppProfileRow(Config config, QWidget *parent)
    : QWidget(parent), m_config(std::move(config)), m_icon(new QLabel(this)), m_title(new OneLineLabel(this)),
      m_opacity(new QGraphicsOpacityEffect(this))
{
    Q_UNUSED(profileRowMenusRegistered);
    setAttribute(Qt::WA_Hover);
    // Reached with Tab; a click selects without leaving a focus ring behind.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_opacity->setOpacity(1.0);
    setGraphicsEffect(m_opacity);

    auto *row = new QHBoxLayout(this);
    // 10 leading, 9 top and bottom; trailing the width of a mini overlay scroller plus 8.
    row->setContentsMargins(10, 9, OverlayScrollView::overlayScrollerTrailingPadding(8), 9);
    row->setSpacing(10);
    m_icon->setFixedSize(30, 30);
    m_icon->setAlignment(Qt::AlignCenter);
    row->addWidget(m_icon);

    auto *labels = new QVBoxLayout;
    labels->setSpacing(1);
    labels->addWidget(m_title);
    if (!m_config.subtitle.isEmpty()) {
        m_subtitle = new OneLineLabel(this);
        m_subtitle->setText(m_config.subtitle);
        m_subtitle->setFont(EditorColors::font(11));
        labels->addWidget(m_subtitle);
    }
    row->addLayout(labels, 1);

    // A row has either the switch or the dot in its trailing place, and the other pointer stays
    // null for the row's whole life.
    if (m_config.showsConfigToggle) {
        m_switch = new MiniSwitch(this);
        m_switch->setToolTip(QStringLiteral("启用配置"));
        m_switch->setAccessibleName(QStringLiteral("启用配置"));
        // The button has already flipped itself when clicked arrives, so it is first set back to
        // m_configEnabled. If the owner declines the change, the switch still shows the true
        // state; if it accepts, setConfigEnabled moves it. setChecked does not emit clicked, so
        // neither step calls this handler again.
        connect(m_switch, &QAbstractButton::clicked, this, [this](bool on) {
            // The row shows the store's value; the switch only asks for the change.
            m_switch->setChecked(m_configEnabled);
            if (m_config.onSetConfigEnabled)
                m_config.onSetConfigEnabled(on);
        });
        row->addWidget(m_switch);
    } else {
        m_dot = new AccentDot(this);
        row->addWidget(m_dot);
    }
    setTitle(m_config.title);
    if (m_config.isGlobal)
        m_icon->setPixmap(globePixmap(EditorColors::accent(palette()), devicePixelRatioF()));
    restyle();
}

// Only texts, callbacks and selection are replaced. The subtitle label, the switch and the dot
// stay as the constructor made them, hence the same kind of row. The enabled state and an
// application's icon are still the former profile's until setConfigEnabled and setIcon are called.
void AppProfileRow::reassign(Config config, const ProfileSelection &selected)
{
    m_config = std::move(config);
    setTitle(m_config.title);
    // setSelectedProfile returns early when nothing changes. Storing the opposite of the coming
    // answer defeats that: if the new profile is the selected one, m_selected becomes false here
    // and true in the next call.
    m_selected = !(selected == m_config.selection); // so that the next line restyles
    setSelectedProfile(selected);
}

// Keeps the full text in the config and the accessible name; only the drawing is cut, so titleText
// and shownTitle can differ in a narrow row.
void AppProfileRow::setTitle(const QString &title)
{
    m_config.title = title;
    m_title->setText(title);
    setAccessibleName(title);
}

QString AppProfileRow::titleText() const
{
    return m_config.title;
}

QString AppProfileRow::shownTitle() const
{
    // The member is declared as a QLabel, but the constructor always creates a OneLineLabel, which
    // is what makes this cast valid.
    return static_cast<const OneLineLabel *>(m_title)->shownText();
}

QWidget *AppProfileRow::titleLabel() const
{
    return m_title;
}

// The pixmap may come out smaller than 30 by 30, and the label then centres it. On the global row
// the next restyle puts the globe back.
void AppProfileRow::setIcon(const QIcon &icon)
{
    m_icon->setPixmap(icon.pixmap(30, 30));
}

// Takes the list's selected profile rather than a flag, so an owner can pass the same value to
// each row and only those whose state flips do any work.
void AppProfileRow::setSelectedProfile(const ProfileSelection &selected)
{
    const bool isSelected = selected == m_config.selection;
    if (isSelected == m_selected)
        return;
    m_selected = isSelected;
    restyle();
    update();
}

// Brings switch, dimming and spoken description in line with the given state. It does not call
// onSetConfigEnabled, so the owner can call it in answer to that callback without a loop.
void AppProfileRow::setConfigEnabled(bool enabled)
{
    m_configEnabled = enabled;
    if (m_switch)
        m_switch->setChecked(enabled);
    m_opacity->setOpacity(rowOpacity());
    setAccessibleDescription(m_config.showsConfigToggle ? (enabled ? QStringLiteral("已启用配置")
                                                                   : QStringLiteral("未启用配置"))
                                                        : QString());
}

double AppProfileRow::rowOpacity() const
{
    // A row without a switch stays at 1.0 even after setConfigEnabled(false).
    return m_config.showsConfigToggle && !m_configEnabled ? 0.55 : 1.0;
}

void AppProfileRow::restyle()
{
    QFont title = EditorColors::font(12, m_selected ? QFont::DemiBold : QFont::Normal);
    m_title->setFont(title);
    // Through the palette, not a style sheet: a style sheet per label costs more than the
    // rest of the row, and a list may hold thousands of rows.
    const auto tint = [](QWidget *label, const QColor &colour) {
        // Starts from the label's own palette and changes the text colour alone, so its other
        // colours are kept.
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, colour);
        label->setPalette(p);
    };
    tint(m_title, EditorColors::primary(palette()));
    if (m_subtitle)
        tint(m_subtitle, EditorColors::secondary(palette()));
    // A hidden widget takes no room in a box layout, so the labels gain 22 pixels while the dot is
    // hidden: its 12 and the spacing of 10.
    if (m_dot)
        m_dot->setVisible(m_selected);
    if (m_config.isGlobal)
        m_icon->setPixmap(globePixmap(EditorColors::accent(palette()), devicePixelRatioF()));
}

void AppProfileRow::changeEvent(QEvent *event)
{
    // The label colours and the globe were computed from the old palette and would not follow by
    // themselves. restyle sets palettes on the child labels only, so it does not send this event
    // back to the row.
    if (event->type() == QEvent::PaletteChange)
        restyle();
    QWidget::changeEvent(event);
}

void AppProfileRow::paintEvent(QPaintEvent *)
{
    if (!m_selected && !m_hovered && !hasFocus())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = EditorColors::accent(palette());
    p.setPen(Qt::NoPen);
    // Selection wins over hover. A row that is only focused gets a fill of opacity 0, leaving just
    // the ring below.
    p.setBrush(EditorColors::withOpacity(accent, m_selected ? 0.14 : (m_hovered ? 0.07 : 0.0)));
    p.drawRoundedRect(QRectF(rect()), 8, 8);
    if (hasFocus()) {
        p.setPen(QPen(EditorColors::withOpacity(accent, 0.5), 1.5));
        p.setBrush(Qt::NoBrush);
        // The 1.5 wide pen reaches 0.75 outside its path, so the inset of 1 keeps the ring from
        // being clipped at the row's edge. The radius shrinks from 8 to 7 with it.
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 7, 7);
    }
}

void AppProfileRow::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void AppProfileRow::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}

void AppProfileRow::mouseReleaseEvent(QMouseEvent *event)
{
    // The widget pressed gets the release wherever the pointer is by then, so the rectangle test
    // lets the user cancel by dragging off the row.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())
        && m_config.onSelect)
        m_config.onSelect();
    QWidget::mouseReleaseEvent(event);
}

void AppProfileRow::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return) && m_config.onSelect) {
        m_config.onSelect();
        return;
    }
    if (event->key() == Qt::Key_Menu) {
        // exec blocks until the menu closes, and the scoped pointer then deletes it. A row with
        // neither switch nor delete callback yields an empty menu, which is not opened.
        QScopedPointer<QMenu> menu(makeContextMenu(this));
        if (!menu->isEmpty())
            menu->exec(mapToGlobal(rect().center()));
        return;
    }
    QWidget::keyPressEvent(event);
}

QMenu *AppProfileRow::makeContextMenu(QWidget *parent)
{
    // The entries act on the profile the menu was opened for: while it is open, a change
    // of the list can give this row to another profile.
    auto *menu = new QMenu(parent);
    if (m_config.showsConfigToggle) {
        const bool enabled = m_configEnabled;
        QAction *toggle = menu->addAction(enabled ? QStringLiteral("停用配置") : QStringLiteral("启用配置"));
        // Callback and state are copied now. A menu opened on an enabled row says 停用配置 and asks
        // for false, even if the state changes before the entry is chosen.
        connect(toggle, &QAction::triggered, this, [setEnabled = m_config.onSetConfigEnabled, enabled] {
            if (setEnabled)
                setEnabled(!enabled);
        });
    }
    if (m_config.onDelete) {
        if (m_config.showsConfigToggle)
            menu->addSeparator();
        // The toggle's connection ends with the row, its context object. The delete entry is given
        // only a function, so this guarded pointer does the same job: once the row is gone, the
        // entry does nothing.
        QPointer<AppProfileRow> self(this);
        ContextMenuDeleteButton::addTo(menu, [self, remove = m_config.onDelete] {
            if (self)
                remove();
        });
    }
    return menu;
}

void AppProfileRow::contextMenuEvent(QContextMenuEvent *event)
{
    QScopedPointer<QMenu> menu(makeContextMenu(this));
    // Opens at the event's position, while the Menu key in keyPressEvent opens at the row's
    // centre.
    if (!menu->isEmpty())
        menu->exec(event->globalPos());
}
