#pragma once
// The rows of the profile column: a list view over AppProfileListModel drawn by
// AppProfileRowDelegate. A click on a row picks its profile for editing, a click on an
// application row's switch turns its own configuration on or off, and the row's context
// menu switches and deletes; a click on a row gives the list the keys, that row current.
// From the keyboard the list is one stop with a current row:
// ↑ ↓ move it, Return picks its profile, Space turns its switch (on the global row, which
// has none, it picks it), the Menu key or Shift+F10 opens its menu. The view changes
// nothing itself: it asks its owner through the callbacks. What screen readers find in it
// is AppProfileListAccessible's, which the view does not know.
#include <QListView>
#include <QMenu>
#include <QPointer>

#include <functional>

#include "editors/AppProfileRowDelegate.h"
#include "model/AppProfileBinding.h"
#include "model/ProfileSelection.h"

class AppProfileListModel;

class AppProfileListView : public QListView
{
Q_OBJECT
public:
    struct Callbacks
    {
        std::function<void(const ProfileSelection &)> onSelectProfile;
        std::function<void(const ProfileSelection &, bool)> onSetConfigEnabled;
        std::function<void(const AppProfileBinding &)> onRemoveProfile;
    };

    explicit AppProfileListView(AppProfileListModel *model, QWidget *parent = nullptr);

    void setCallbacks(Callbacks callbacks) { m_callbacks = std::move(callbacks); }
    AppProfileListModel *listModel() const { return m_model; }
    AppProfileRowDelegate *rowDelegate() const { return m_delegate; }

    // The height the rows take: the list is as tall as that, and the area around it scrolls.
    int rowsHeight() const;
    // A part of a row, in viewport coordinates (empty where the row has none).
    enum class Part { row, icon, title, subtitle, configSwitch, selectedDot };
    QRect partRect(int row, Part part) const;
    // The row's name as drawn: one line, cut with an ellipsis to the room the row gives it.
    QString shownTitle(int row) const;
    double rowOpacity(int row) const;
    int hoveredRow() const { return m_delegate->hoveredRow(); }
    // The row under the pointer looked up again (the area scrolled the rows under it).
    void updateHoveredRow();

    // The context menu of a row as it would open now (the caller owns it; empty for the
    // global row). Its entries act on the profile it was made for, whatever the row shows
    // by the time one is chosen.
    QMenu *makeContextMenu(int row, QWidget *parent);
    // The menu opened on a row (by a right click, the Menu key or Shift+F10) while it is
    // open, else null; and the profile it was opened for.
    QMenu *openContextMenu() const { return m_openMenu; }
    ProfileSelection openContextMenuProfile() const { return m_openMenuProfile; }

    // Opens the row's menu in the middle of the row, the row current (as the Menu key does).
    void showContextMenu(int row);
    // What a click on the row's switch or Space does: asks for the other state.
    void toggleConfig(int row);
    void selectRow(int row);

Q_SIGNALS:
    // A row's switch turned (a click or Space asked for it and the profile's state changed).
    void configSwitchTurned(const ProfileSelection &profile);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    bool viewportEvent(QEvent *event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;

private:
    AppProfileRowDelegate::Part partAt(const QPoint &pos, int *row) const;
    void setHoveredRow(int row);
    void popUpMenu(int row, const QPoint &at);

    AppProfileListModel *m_model;
    AppProfileRowDelegate *m_delegate;
    Callbacks m_callbacks;
    int m_pressRow = -1;
    AppProfileRowDelegate::Part m_pressPart = AppProfileRowDelegate::Part::none;
    QPointer<QMenu> m_openMenu;
    ProfileSelection m_openMenuProfile;
    // The profile of the current row while the model is reset (a restore).
    std::optional<ProfileSelection> m_currentBeforeReset;
};
