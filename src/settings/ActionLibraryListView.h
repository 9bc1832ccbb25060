#pragma once
// The rows of one action category: a list view over ActionLibraryListModel drawn by
// ActionLibraryRowDelegate. A row is a drag source (its payload is the action's id), a
// drop target (reorder, or a wheel sector dropped back), highlights under the pointer,
// has its edit and delete buttons and a context menu. The view changes nothing itself: it
// asks its owner through the callbacks.
#include "model/ActionItem.h"
#include "model/ProfileMoveTarget.h"
#include "settings/ActionLibraryRowDelegate.h"
#include "settings/DragPayload.h"

#include <QListView>
#include <QPointer>

#include <functional>
#include <optional>

class ActionLibraryListModel;
class QVariantAnimation;

class ActionLibraryListView : public QListView
{
Q_OBJECT
public:
    struct Callbacks
    {
        std::function<void(const ActionItem &)> onEdit;
        std::function<void(const ActionItem &)> onDelete;
        std::function<void(const ActionItem &, const ProfileSelection &)> onCopyToProfile;
        // A payload dropped on a row (row index) or below the rows (-1): whether it would be
        // taken, and taking it. A drop is accepted only when `drop` took it.
        std::function<bool(const DragPayload &, int row)> canDrop;
        std::function<bool(const DragPayload &, int row)> drop;
        // A click that reached the view but no row or control of it.
        std::function<void()> onBackgroundClick;
    };

    explicit ActionLibraryListView(ActionLibraryListModel *model, QWidget *parent = nullptr);

    void setCallbacks(Callbacks callbacks) { m_callbacks = std::move(callbacks); }
    void setCopyTargets(const QList<ProfileMoveTarget> &targets) { m_copyTargets = targets; }
    void setDark(bool dark);
    // Room kept free at the trailing edge for the overlay scroller.
    void setScrollerInset(int inset);

    ActionLibraryRowDelegate *rowDelegate() const { return m_delegate; }
    ActionLibraryListModel *listModel() const { return m_model; }
    // The context menu of a row (nothing for kinds without one); the caller owns it.
    QMenu *makeContextMenu(int row);
    // The row's context menu while it is open (opened by a right click, the Menu key or
    // Shift+F10), else null.
    QMenu *openContextMenu() const;

    // The picture a drag of the row shows under the pointer.
    QPixmap dragPicture(int row, qreal devicePixelRatio) const;
    // The rectangle of a row's part in viewport coordinates (for tests and hit tests).
    QRect partRect(int row, ActionLibraryRowDelegate::Part part) const;

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    void updateHover(const QPoint &pos);
    void setDropTarget(int row);
    void animateHover();
    void startRowDrag(int row);
    bool acceptsDrag(QDropEvent *event, int *rowOut);
    static Qt::DropAction takenAction(const QDropEvent *event);
    static void acceptDrop(QDropEvent *event);
    ActionItem actionAt(int row) const;
    // After a reset of the rows: a current row again where there was one.
    void restoreCurrentRow();

    ActionLibraryListModel *m_model;
    ActionLibraryRowDelegate *m_delegate;
    Callbacks m_callbacks;
    QList<ProfileMoveTarget> m_copyTargets;
    int m_pressRow = -1;
    ActionLibraryRowDelegate::Part m_pressPart = ActionLibraryRowDelegate::Part::none;
    QPoint m_pressPos;
    QVariantAnimation *m_hoverAnimation;
    QHash<int, qreal> m_hoverStart;
    QPointer<QMenu> m_openMenu;
    int m_rowBeforeReset = -1;
    QUuid m_actionBeforeReset;
};
