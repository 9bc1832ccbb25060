#pragma once
// Makes a widget's whole rectangle a drop target for wheel sectors dragged back to the
// library: a "slot:" or "folderslot:" payload of our own drag is handed to the owner,
// anything else is refused. A drop is taken only after its text was read and the owner
// took it; a refused one leaves the drag's source to see that nothing took it.
#include "settings/ActionLibraryRules.h"

#include <QObject>

class QWidget;

class UnassignDropTarget : public QObject
{
Q_OBJECT
public:
    UnassignDropTarget(QWidget *widget, ActionLibraryRules::UnassignCallbacks callbacks);
    void setCallbacks(ActionLibraryRules::UnassignCallbacks callbacks) { m_callbacks = std::move(callbacks); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ActionLibraryRules::UnassignCallbacks m_callbacks;
};
