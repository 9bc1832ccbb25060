#pragma once
// Shows the registered editor sheet of an action as a window-modal dialog over the
// settings window: the rest of the program stays usable, the settings window does not.
// "保存" (only while the sheet can save) hands the edited action to onSave, then the
// dialog closes; "取消", Escape and closing the dialog change nothing. Either way
// onClosed runs once.
#include "model/ActionItem.h"

#include <QObject>
#include <QPointer>

#include <functional>

class ActionEditorSheet;
class ActionEditorSheetRegistry;
class QDialog;
class QWidget;

class ActionEditorSheetHost : public QObject
{
    Q_OBJECT
public:
    ActionEditorSheetHost(ActionEditorSheetRegistry &registry, QWidget *window, QObject *parent = nullptr);
    ~ActionEditorSheetHost() override;

    // Opens the sheet of the action's kind; false (and nothing shown) when no sheet is
    // registered for it. An open sheet is closed first.
    bool open(const ActionItem &action, bool isNew, std::function<void(const ActionItem &)> onSave,
              std::function<void()> onClosed);
    void close();
    bool isOpen() const;
    QDialog *dialog() const;
    ActionEditorSheet *sheet() const;

private:
    ActionEditorSheetRegistry &m_registry;
    QPointer<QWidget> m_window;
    QPointer<QDialog> m_dialog;
    QPointer<ActionEditorSheet> m_sheet;
};
