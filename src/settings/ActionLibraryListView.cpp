#include "settings/ActionLibraryListView.h"

#include "settings/ActionLibraryDragPicture.h"
#include "settings/ActionLibraryListModel.h"
#include "settings/ActionLibraryRow.h"
#include "settings/ContextMenuDeleteButton.h"
#include "ui/ListViewRows.h"
#include "ui/MenuItemTitle.h"
#include "ui/WheelSymbolIcon.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDrag>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QVariantAnimation>

using Part = ActionLibraryRowDelegate::Part;

ActionLibraryListView::ActionLibraryListView(ActionLibraryListModel *model, QWidget *parent)
    : QListView(parent)
    , m_model(model)
    , m_delegate(new ActionLibraryRowDelegate(this))
    , m_hoverAnimation(new QVariantAnimation(this))
{
    // Hover fills fade in and out with an ease-out curve over 0.12 s; the animation runs
    // only while a fill changes.
    m_hoverAnimation->setDuration(120);
    m_hoverAnimation->setEasingCurve(QEasingCurve::OutCubic);
    m_hoverAnimation->setStartValue(0.0);
    m_hoverAnimation->setEndValue(1.0);
    connect(m_hoverAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        const qreal t = v.toReal();
        auto s = m_delegate->state();
        for (auto it = m_hoverStart.cbegin(); it != m_hoverStart.cend(); ++it) {
            const qreal target = it.key() == s.hoveredRow ? 1.0 : 0.0;
            const qreal level = it.value() + (target - it.value()) * t;
            if (level <= 0.0)
                s.hoverLevels.remove(it.key());
            else
                s.hoverLevels.insert(it.key(), level);
        }
        m_delegate->setState(s);
        viewport()->update();
    });
    setModel(model);
    setItemDelegate(m_delegate);
    // Rows of another category take the indexes: no fill carries over.
    // A reset with the focus here (a row deleted from its menu, the list reordered) keeps
    // a current row, so that Return, the Menu key and Home act at once: the same action
    // where it still is, else the row that took the old one's place (the one before it
    // when the last went).
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        const QModelIndex current = currentIndex();
        m_rowBeforeReset = current.isValid() ? current.row() : -1;
        m_actionBeforeReset = current.isValid() ? actionAt(current.row()).id : QUuid();
    });
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        restoreCurrentRow();
        m_hoverAnimation->stop();
        m_hoverStart.clear();
        auto s = m_delegate->state();
        s.hoverLevels.clear();
        s.hoveredRow = -1;
        s.hoveredPart = Part::none;
        s.dropTargetRow = -1;
        m_delegate->setState(s);
    });
    setUniformItemSizes(true);
    setMouseTracking(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("动作列表"));
    // The last row keeps 10 of space below it.
    setViewportMargins(0, 0, 0, 0);
    setSpacing(0);
}

void ActionLibraryListView::setDark(bool dark)
{
    auto s = m_delegate->state();
    if (s.dark == dark)
        return;
    s.dark = dark;
    m_delegate->setState(s);
    viewport()->update();
}

void ActionLibraryListView::setScrollerInset(int inset)
{
    auto s = m_delegate->state();
    s.scrollerInset = inset;
    m_delegate->setState(s);
    viewport()->update();
}

ActionItem ActionLibraryListView::actionAt(int row) const
{
    return m_model->actionAt(row);
}

QRect ActionLibraryListView::partRect(int row, Part part) const
{
    const QRect r = visualRect(m_model->index(row));
    switch (part) {
    case Part::editButton: return m_delegate->editButtonRect(r);
    case Part::deleteButton: return m_delegate->deleteButtonRect(r);
    case Part::dragArea:
        return QRect(r.left(), r.top(), m_delegate->editButtonRect(r).left() - ActionLibraryRow::buttonSpacing - r.left(),
                     r.height());
    case Part::none: break;
    }
    return {};
}

void ActionLibraryListView::updateHover(const QPoint &pos)
{
    const QModelIndex index = indexAt(pos);
    auto s = m_delegate->state();
    const int row = index.isValid() ? index.row() : -1;
    const Part part = row >= 0 ? m_delegate->partAt(visualRect(index), pos) : Part::none;
    if (s.hoveredRow == row && s.hoveredPart == part)
        return;
    const bool rowChanged = s.hoveredRow != row;
    s.hoveredRow = row;
    s.hoveredPart = part;
    m_delegate->setState(s);
    viewport()->update();
    if (rowChanged)
        animateHover();
    if (row >= 0 && (part == Part::editButton || part == Part::deleteButton))
        setToolTip(part == Part::editButton ? QStringLiteral("编辑") : QStringLiteral("删除"));
    else
        setToolTip(QString());
}

void ActionLibraryListView::animateHover()
{
    // Every row with a fill, and the row under the pointer, moves from where it is now.
    const auto s = m_delegate->state();
    m_hoverStart = s.hoverLevels;
    if (s.hoveredRow >= 0 && !m_hoverStart.contains(s.hoveredRow))
        m_hoverStart.insert(s.hoveredRow, 0.0);
    m_hoverAnimation->stop();
    m_hoverAnimation->start();
}

void ActionLibraryListView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if ((event->buttons() & Qt::LeftButton) && m_pressRow >= 0 && m_pressPart == Part::dragArea
        && (pos - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
        const int row = m_pressRow;
        m_pressRow = -1;
        startRowDrag(row);
        return;
    }
    updateHover(pos);
}

void ActionLibraryListView::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    m_pressRow = index.isValid() ? index.row() : -1;
    m_pressPart = index.isValid() ? m_delegate->partAt(visualRect(index), pos) : Part::none;
    m_pressPos = pos;
    if (event->button() == Qt::LeftButton && !index.isValid()) {
        if (m_callbacks.onBackgroundClick)
            m_callbacks.onBackgroundClick();
        return;
    }
    if (index.isValid()) {
        setCurrentIndex(index);
        setFocus(Qt::MouseFocusReason);
    }
    event->accept();
}

void ActionLibraryListView::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    const int row = index.isValid() ? index.row() : -1;
    if (event->button() == Qt::LeftButton && row >= 0 && row == m_pressRow) {
        const Part part = m_delegate->partAt(visualRect(index), pos);
        // A button acts when pressed and released on it, as a push button does.
        if (part == m_pressPart && part == Part::editButton && m_callbacks.onEdit)
            m_callbacks.onEdit(actionAt(row));
        else if (part == m_pressPart && part == Part::deleteButton && m_callbacks.onDelete)
            m_callbacks.onDelete(actionAt(row));
    }
    m_pressRow = -1;
    m_pressPart = Part::none;
    event->accept();
}

void ActionLibraryListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A quick second click on a button is a second click, not an activation of the row.
    mousePressEvent(event);
}

void ActionLibraryListView::leaveEvent(QEvent *event)
{
    auto s = m_delegate->state();
    s.hoveredRow = -1;
    s.hoveredPart = Part::none;
    m_delegate->setState(s);
    viewport()->update();
    animateHover();
    QListView::leaveEvent(event);
}

void ActionLibraryListView::keyPressEvent(QKeyEvent *event)
{
    // Keyboard users reach the row's buttons through keys: Return edits, the menu key opens
    // the context menu. Deleting has no key of its own: a deletion cannot be undone, so
    // it stays with the row's delete button and the menu's 删除 entry, and a stray
    // Delete or Backspace does nothing to the row.
    const QModelIndex index = currentIndex();
    if (index.isValid()) {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_callbacks.onEdit) {
            m_callbacks.onEdit(actionAt(index.row()));
            return;
        }
        if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
            event->accept();
            return;
        }
    }
    QListView::keyPressEvent(event);
}

QMenu *ActionLibraryListView::makeContextMenu(int row)
{
    const ActionItem action = actionAt(row);
    if (row < 0 || row >= m_model->rowCount() || !ActionLibraryRow::hasContextMenu(action))
        return nullptr;
    auto *menu = new QMenu(this);
    menu->setAccessibleName(QStringLiteral("动作菜单"));
    QAction *edit = menu->addAction(QStringLiteral("编辑"));
    connect(edit, &QAction::triggered, this, [this, action] {
        if (m_callbacks.onEdit)
            m_callbacks.onEdit(action);
    });
    if (!m_copyTargets.isEmpty()) {
        QMenu *copy = menu->addMenu(QStringLiteral("复制到其他应用配置"));
        copy->setAccessibleName(copy->title()); // the popup reads as its entry
        for (const ProfileMoveTarget &target : m_copyTargets) {
            QAction *entry = copy->addAction(MenuItemTitle::of(target.title, copy->font()));
            const ProfileSelection selection = target.selection;
            connect(entry, &QAction::triggered, this, [this, action, selection] {
                if (m_callbacks.onCopyToProfile)
                    m_callbacks.onCopyToProfile(action, selection);
            });
        }
    }
    menu->addSeparator();
    ContextMenuDeleteButton::addTo(menu, [this, action] {
        if (m_callbacks.onDelete)
            m_callbacks.onDelete(action);
    });
    return menu;
}

void ActionLibraryListView::contextMenuEvent(QContextMenuEvent *event)
{
    const QModelIndex index = ListViewRows::contextMenuRow(this, event);
    if (!index.isValid())
        return;
    QMenu *menu = makeContextMenu(index.row());
    if (!menu)
        return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    m_openMenu = menu;
    menu->popup(ListViewRows::contextMenuPoint(this, event, index));
}

QMenu *ActionLibraryListView::openContextMenu() const
{
    return m_openMenu;
}

void ActionLibraryListView::restoreCurrentRow()
{
    const int before = m_rowBeforeReset;
    m_rowBeforeReset = -1;
    const int count = m_model->rowCount();
    // Only for the list that holds its window's focus (a closed alert gives it back): a
    // new category's rows start without one.
    if (before < 0 || count == 0 || !window() || window()->focusWidget() != this)
        return;
    int row = std::min(before, count - 1);
    for (int i = 0; i < count; ++i) {
        if (actionAt(i).id == m_actionBeforeReset) {
            row = i;
            break;
        }
    }
    selectionModel()->setCurrentIndex(m_model->index(row), QItemSelectionModel::NoUpdate);
}

void ActionLibraryListView::focusInEvent(QFocusEvent *event)
{
    QListView::focusInEvent(event);
    // Reached with the keyboard: a row is current at once, so that Return, the Menu key and
    // the focus ring have a row to act on (the list forgets its row when the category
    // changes).
    ListViewRows::makeARowCurrent(this, event->reason(), 0);
    ListViewRows::revealCurrentRow(this);
}

void ActionLibraryListView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QListView::currentChanged(current, previous);
    if (hasFocus())
        ListViewRows::revealCurrentRow(this);
}

void ActionLibraryListView::startDrag(Qt::DropActions)
{
    // Drags start only from a row's drag area (mouseMoveEvent), never from the base class.
}

QPixmap ActionLibraryListView::dragPicture(int row, qreal devicePixelRatio) const
{
    return ActionLibraryDragPicture::make(actionAt(row).label, devicePixelRatio, m_delegate->state().dark);
}

void ActionLibraryListView::startRowDrag(int row)
{
    const ActionItem action = actionAt(row);
    auto *drag = new QDrag(this);
    drag->setMimeData(DragPayload::toMimeData(DragPayload::action(action.id)));
    const QPixmap preview = dragPicture(row, devicePixelRatioF());
    drag->setPixmap(preview);
    drag->setHotSpot(QPoint(int(preview.width() / preview.devicePixelRatio() / 2),
                            int(preview.height() / preview.devicePixelRatio() / 2)));
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    setDropTarget(-1);
    updateHover(viewport()->mapFromGlobal(QCursor::pos()));
}

void ActionLibraryListView::setDropTarget(int row)
{
    auto s = m_delegate->state();
    if (s.dropTargetRow == row)
        return;
    s.dropTargetRow = row;
    m_delegate->setState(s);
    viewport()->update();
}

bool ActionLibraryListView::acceptsDrag(QDropEvent *event, int *rowOut)
{
    const auto payload = DragPayload::fromMimeData(event->mimeData());
    const QModelIndex index = indexAt(event->position().toPoint());
    const int row = index.isValid() ? index.row() : -1;
    *rowOut = row;
    return payload && takenAction(event) != Qt::IgnoreAction && m_callbacks.canDrop
           && m_callbacks.canDrop(*payload, row);
}

Qt::DropAction ActionLibraryListView::takenAction(const QDropEvent *event)
{
    // Our own drags are taken as they propose; another program's text at most as a copy,
    // so that its source never deletes what it offered.
    if (DragPayload::isFromThisProcess(event->mimeData()))
        return event->proposedAction();
    return (event->possibleActions() & Qt::CopyAction) ? Qt::CopyAction : Qt::IgnoreAction;
}

void ActionLibraryListView::acceptDrop(QDropEvent *event)
{
    event->setDropAction(takenAction(event));
    event->accept();
}

void ActionLibraryListView::dragEnterEvent(QDragEnterEvent *event)
{
    int row = -1;
    // Enter is accepted for any text, so that moves over rows that would refuse it still
    // reach dragMoveEvent; whether a drop is possible is decided per position below.
    if (DragPayload::hasText(event->mimeData())) {
        event->accept();
        if (acceptsDrag(event, &row)) {
            acceptDrop(event);
            setDropTarget(row);
        }
        return;
    }
    event->ignore();
}

void ActionLibraryListView::dragMoveEvent(QDragMoveEvent *event)
{
    int row = -1;
    if (acceptsDrag(event, &row)) {
        acceptDrop(event);
        setDropTarget(row);
    } else {
        event->ignore();
        setDropTarget(-1);
    }
}

void ActionLibraryListView::dragLeaveEvent(QDragLeaveEvent *event)
{
    setDropTarget(-1);
    event->accept();
}

void ActionLibraryListView::dropEvent(QDropEvent *event)
{
    setDropTarget(-1);
    // The drop is taken only once its text was read and the owner took it; otherwise the
    // drag's source learns that nothing took it.
    const auto payload = DragPayload::fromMimeData(event->mimeData());
    const QModelIndex index = indexAt(event->position().toPoint());
    const int row = index.isValid() ? index.row() : -1;
    if (payload && takenAction(event) != Qt::IgnoreAction && m_callbacks.drop && m_callbacks.drop(*payload, row))
        acceptDrop(event);
    else
        event->ignore();
}
