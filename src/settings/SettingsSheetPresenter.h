#pragma once
// The three sheets of the settings window, raised from the view model's state as
// window-modal dialogs: the edit sheet of an action (editingAction), the add-action type
// sheet (showingAddTypePicker) and the sheet of a new action (newActionDraft), which
// follows the type sheet once that one has gone. Closing a sheet in any way clears its
// state; saving hands the edited action to the view model.
#include "model/ActionItem.h"
#include "model/ActionType.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class ActionEditorSheetHost;
class ActionEditorSheetRegistry;
class QDialog;
class QWidget;
class SettingsViewModel;

class SettingsSheetPresenter : public QObject
{
    Q_OBJECT
public:
    // Makes the add-action type sheet: a dialog that calls onSelect with the chosen kind
    // and then closes itself (or just closes on "取消"). The presenter shows it window-modally.
    using AddTypeSheetFactory = std::function<QDialog *(QWidget *parent, std::function<void(ActionType)> onSelect)>;

    SettingsSheetPresenter(SettingsViewModel &model, ActionEditorSheetRegistry &registry, QWidget *window);
    ~SettingsSheetPresenter() override;

    void setAddTypeSheetFactory(AddTypeSheetFactory factory) { m_addTypeFactory = std::move(factory); }
    ActionEditorSheetHost *editorHost() const { return m_editorHost; }
    QDialog *addTypeSheet() const;

private:
    void syncEditSheet();
    void syncAddTypeSheet();
    void syncNewActionSheet();
    enum class Open { none, edit, add };
    // Opens the action sheet of the given kind for the action, or closes it when there is
    // none; saving calls save, closing in any way calls close.
    void syncActionSheet(Open kind, const std::optional<ActionItem> &action,
                         void (SettingsViewModel::*save)(const ActionItem &),
                         void (SettingsViewModel::*close)());

    SettingsViewModel &m_model;
    QPointer<QWidget> m_window;
    ActionEditorSheetHost *m_editorHost;
    AddTypeSheetFactory m_addTypeFactory;
    QPointer<QDialog> m_addTypeSheet;
    Open m_open = Open::none;
    quint64 m_token = 0;
};
