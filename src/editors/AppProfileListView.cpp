#include "editors/AppProfileListView.h"

#include "editors/AppProfileListModel.h"
#include "settings/ContextMenuDeleteButton.h"
#include "ui/ListViewRows.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QCursor>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QToolTip>

using RowPart = AppProfileRowDelegate::Part;

AppProfileListView::AppProfileListView(AppProfileListModel *model, QWidget *parent)
    : QListView(parent), m_model(model), m_delegate(new AppProfileRowDelegate(this))
{
    setModel(model);
    setItemDelegate(m_delegate);
    // The global row is higher than the application rows, which are all alike.
    setUniformItemSizes(false);
    setMouseTracking(true);
    // The edited profile is the model's; a click or a key asks the owner to change it.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    // Reached with Tab and by a click on a row, as the library's list is (a click shows no
    // ring: the press hid the window's marks).
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("应用配置列表"));

    // A restore replaces every row at once: the current row stays on its profile if that
    // stays, and the pointer's row is looked up again.
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        const QModelIndex current = currentIndex();
        m_currentBeforeReset = current.isValid() ? std::optional(m_model->selectionAt(current.row())) : std::nullopt;
    });
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        setHoveredRow(-1);
        if (m_currentBeforeReset) {
            const int row = m_model->rowOf(*m_currentBeforeReset);
            selectionModel()->setCurrentIndex(m_model->index(row >= 0 ? row : 0), QItemSelectionModel::NoUpdate);
        }
        m_currentBeforeReset.reset();
    });
    connect(model, &QAbstractItemModel::rowsInserted, this, [this] { setHoveredRow(-1); });
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { setHoveredRow(-1); });
}

int AppProfileListView::rowsHeight() const
{
    const int rows = m_model->rowCount();
    return AppProfileRowDelegate::itemHeight(true) + (rows - 1) * AppProfileRowDelegate::itemHeight(false);
}

QRect AppProfileListView::partRect(int row, Part part) const
{
    const QModelIndex index = m_model->index(row);
    if (!index.isValid())
        return {};
    const QRect item = visualRect(index);
    switch (part) {
    case Part::row: return AppProfileRowDelegate::rowRect(item);
    case Part::icon: return AppProfileRowDelegate::iconRect(item);
    case Part::title: return AppProfileRowDelegate::titleRect(item, index);
    case Part::subtitle: return AppProfileRowDelegate::subtitleRect(item, index);
    case Part::configSwitch: return AppProfileRowDelegate::switchRect(item, index);
    case Part::selectedDot: return AppProfileRowDelegate::dotRect(item, index);
    }
    return {};
}

QString AppProfileListView::shownTitle(int row) const
{
    return AppProfileRowDelegate::shownTitle(m_model->index(row), partRect(row, Part::title).width());
}

double AppProfileListView::rowOpacity(int row) const
{
    return AppProfileRowDelegate::opacity(m_model->index(row));
}

RowPart AppProfileListView::partAt(const QPoint &pos, int *row) const
{
    const QModelIndex index = indexAt(pos);
    *row = index.isValid() ? index.row() : -1;
    return index.isValid() ? AppProfileRowDelegate::partAt(visualRect(index), index, pos) : RowPart::none;
}

void AppProfileListView::setHoveredRow(int row)
{
    if (m_delegate->hoveredRow() == row)
        return;
    const int before = m_delegate->hoveredRow();
    m_delegate->setHoveredRow(row);
    for (int r : {before, row})
        if (r >= 0 && r < m_model->rowCount())
            viewport()->update(visualRect(m_model->index(r)));
}

void AppProfileListView::updateHoveredRow()
{
    const QPoint pos = viewport()->mapFromGlobal(QCursor::pos());
    const bool inside = viewport()->rect().contains(pos) && viewport()->visibleRegion().contains(pos);
    setHoveredRow(inside ? indexAt(pos).row() : -1);
}

void AppProfileListView::selectRow(int row)
{
    if (row >= 0 && row < m_model->rowCount() && m_callbacks.onSelectProfile)
        m_callbacks.onSelectProfile(m_model->selectionAt(row));
}

void AppProfileListView::toggleConfig(int row)
{
    if (row <= 0 || row >= m_model->rowCount() || !m_callbacks.onSetConfigEnabled)
        return;
    // The row shows the store's value; the switch only asks for the change.
    const ProfileSelection profile = m_model->selectionAt(row);
    const bool before = m_model->configEnabledAt(row);
    m_callbacks.onSetConfigEnabled(profile, !before);
    const int now = m_model->rowOf(profile);
    if (now <= 0 || m_model->configEnabledAt(now) == before)
        return;
    // A screen reader hears the switch turn: the list's interface tells it, made now when
    // none asked for it yet.
    if (QAccessible::isActive())
        QAccessible::queryAccessibleInterface(this);
    Q_EMIT configSwitchTurned(profile);
}

void AppProfileListView::mousePressEvent(QMouseEvent *event)
{
    int row = -1;
    m_pressPart = partAt(event->position().toPoint(), &row);
    m_pressRow = event->button() == Qt::LeftButton ? row : -1;
    // The current row follows the pointer, and the keys come to the list, so that they
    // go on from there (↑ ↓, Space on the switch).
    if (m_pressRow >= 0)
        selectionModel()->setCurrentIndex(m_model->index(m_pressRow), QItemSelectionModel::NoUpdate);
    if (row >= 0)
        setFocus(Qt::MouseFocusReason);
    event->accept();
}

void AppProfileListView::mouseReleaseEvent(QMouseEvent *event)
{
    int row = -1;
    const RowPart part = partAt(event->position().toPoint(), &row);
    const int pressed = m_pressRow;
    const RowPart pressedPart = m_pressPart;
    m_pressRow = -1;
    m_pressPart = RowPart::none;
    event->accept();
    if (event->button() != Qt::LeftButton || row < 0 || row != pressed)
        return;
    // The switch acts when pressed and released on it, as a button does; anywhere else on
    // the row, a click picks the row's profile.
    if (pressedPart == RowPart::configSwitch && part == RowPart::configSwitch)
        toggleConfig(row);
    else if (pressedPart == RowPart::row)
        selectRow(row);
}

void AppProfileListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A quick second click on the switch turns it back: a click, not an activation.
    mousePressEvent(event);
}

void AppProfileListView::mouseMoveEvent(QMouseEvent *event)
{
    int row = -1;
    const RowPart part = partAt(event->position().toPoint(), &row);
    setHoveredRow(row);
    // Told to the window system only when it changes, not at every move.
    const Qt::CursorShape cursor = part == RowPart::none ? Qt::ArrowCursor : Qt::PointingHandCursor;
    if (viewport()->cursor().shape() != cursor)
        viewport()->setCursor(cursor);
    event->accept();
}

void AppProfileListView::leaveEvent(QEvent *event)
{
    setHoveredRow(-1);
    QListView::leaveEvent(event);
}

bool AppProfileListView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        int row = -1;
        if (partAt(help->pos(), &row) == RowPart::configSwitch) {
            QToolTip::showText(help->globalPos(), QStringLiteral("启用配置"), viewport(),
                               partRect(row, Part::configSwitch));
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    if (event->type() == QEvent::Leave)
        setHoveredRow(-1);
    return QListView::viewportEvent(event);
}

void AppProfileListView::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex index = currentIndex();
    if (index.isValid() && event->key() == Qt::Key_Menu) {
        // The current row's menu, whoever turned the key into a key press.
        showContextMenu(index.row());
        return;
    }
    if (index.isValid() && event->modifiers() == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            selectRow(index.row());
            return;
        case Qt::Key_Space:
            // The global row has no switch: Space picks it, as on a row without one.
            if (index.row() == 0)
                selectRow(0);
            else
                toggleConfig(index.row());
            return;
        default:
            break;
        }
    }
    QListView::keyPressEvent(event);
}

QModelIndex AppProfileListView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    // The list is as tall as its rows: a page is what the area around it shows.
    if ((cursorAction == MovePageDown || cursorAction == MovePageUp) && currentIndex().isValid()) {
        const QRect current = visualRect(currentIndex());
        const int page = std::max(1, ListViewRows::shownHeight(this) - current.height());
        const int y = cursorAction == MovePageDown ? std::min(current.center().y() + page, viewport()->height() - 1)
                                                   : std::max(current.center().y() - page, 0);
        const QModelIndex there = indexAt(QPoint(current.center().x(), y));
        if (there.isValid())
            return there;
        return m_model->index(cursorAction == MovePageDown ? m_model->rowCount() - 1 : 0);
    }
    return QListView::moveCursor(cursorAction, modifiers);
}

QMenu *AppProfileListView::makeContextMenu(int row, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setAccessibleName(QStringLiteral("应用配置菜单"));
    const std::optional<AppProfileBinding> binding = m_model->bindingAt(row);
    if (!binding)
        return menu;
    // The entries act on the profile the menu was made for, and on nothing once it is gone.
    const QUuid id = binding->id;
    const bool enabled = binding->configEnabled;
    QPointer<AppProfileListView> self(this);
    QAction *toggle = menu->addAction(enabled ? QStringLiteral("停用配置") : QStringLiteral("启用配置"));
    connect(toggle, &QAction::triggered, this, [self, id, enabled] {
        if (self && self->m_model->rowOf(ProfileSelection::app(id)) > 0 && self->m_callbacks.onSetConfigEnabled)
            self->m_callbacks.onSetConfigEnabled(ProfileSelection::app(id), !enabled);
    });
    menu->addSeparator();
    ContextMenuDeleteButton::addTo(menu, [self, id] {
        if (!self)
            return;
        const std::optional<AppProfileBinding> now = self->m_model->bindingAt(self->m_model->rowOf(ProfileSelection::app(id)));
        if (now && self->m_callbacks.onRemoveProfile)
            self->m_callbacks.onRemoveProfile(*now);
    });
    return menu;
}

void AppProfileListView::contextMenuEvent(QContextMenuEvent *event)
{
    const QModelIndex index = ListViewRows::contextMenuRow(this, event);
    if (index.isValid())
        popUpMenu(index.row(), ListViewRows::contextMenuPoint(this, event, index));
}

void AppProfileListView::showContextMenu(int row)
{
    const QModelIndex index = m_model->index(row);
    if (!index.isValid())
        return;
    setCurrentIndex(index);
    popUpMenu(row, viewport()->mapToGlobal(visualRect(index).center()));
}

void AppProfileListView::popUpMenu(int row, const QPoint &at)
{
    QMenu *menu = makeContextMenu(row, this);
    if (menu->isEmpty()) {
        delete menu;
        return;
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    m_openMenu = menu;
    m_openMenuProfile = m_model->selectionAt(row);
    menu->popup(at);
}

void AppProfileListView::focusInEvent(QFocusEvent *event)
{
    // Reached with the keyboard: the row of the edited profile is current at once (before
    // Qt's list would make the first row current).
    ListViewRows::makeARowCurrent(this, event->reason(), m_model->rowOf(m_model->editedProfile()));
    QListView::focusInEvent(event);
    ListViewRows::revealCurrentRow(this);
}

void AppProfileListView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QListView::currentChanged(current, previous);
    if (hasFocus())
        ListViewRows::revealCurrentRow(this);
}
