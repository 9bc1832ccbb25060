#pragma once
// The one seam between the settings window and the editor sheets of actions. A sheet is
// a widget that edits one action: the window loads the action into it, the sheet says
// whether its input can be saved (and why not, for the disabled "保存" button's tooltip),
// and gives back the edited action. The sheet's own "保存" and "取消" buttons ask the
// host to finish; the sheet never writes the configuration itself.
#include "model/ActionItem.h"

#include <QString>
#include <QWidget>

class ActionEditorSheet : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    ~ActionEditorSheet() override;

    // Starts editing: the action as stored (or the new action's defaults) and whether it
    // is new (a new action enters the draft only when saved).
    virtual void load(const ActionItem &action, bool isNew) = 0;
    virtual bool canSave() const = 0;
    // Why the input cannot be saved yet; empty when it can.
    virtual QString cannotSaveReason() const = 0;
    // The action as edited so far.
    virtual ActionItem editedAction() const = 0;

Q_SIGNALS:
    // The answer of canSave may have changed.
    void canSaveChanged();
    // "保存": the host takes editedAction() (when canSave) and closes the sheet.
    void saveRequested();
    // "取消": the host closes the sheet; nothing changes.
    void cancelRequested();
};
