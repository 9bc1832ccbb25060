#pragma once
// The content of the monitor category: the ten system metrics, one draggable row each
// (short title over long title), in a fixed order whatever the configuration holds.
// Dropping a wheel sector on the list removes it from the wheel.
#include "settings/ActionLibraryRules.h"

#include <QWidget>

class LibraryItemRow;
class UnassignDropTarget;

class MonitorLibraryList : public QWidget
{
Q_OBJECT
public:
    explicit MonitorLibraryList(ActionLibraryRules::UnassignCallbacks callbacks, QWidget *parent = nullptr);

    void setCallbacks(ActionLibraryRules::UnassignCallbacks callbacks);
    // While the wheel editor edits a folder's contents, a click beside the rows ends it.
    void setFolderEditing(bool active, std::function<void()> onDismiss);
    const QList<LibraryItemRow *> &rows() const { return m_rows; }

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QList<LibraryItemRow *> m_rows;
    UnassignDropTarget *m_dropTarget;
    bool m_folderEditing = false;
    std::function<void()> m_onDismissFolderEditing;
};
