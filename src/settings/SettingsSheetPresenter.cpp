/*
 * Turns three pieces of view model state into dialogs and reports their closing back. Each change
 * signal runs a sync method that compares the state with what is open, then opens, closes or does
 * nothing. The edit and new action sheets share one editor host, so m_open records which kind it
 * shows and m_token which opening is current. The type sheet is a separate dialog, and a new
 * action's sheet waits until it has finished.
 */
#include "settings/SettingsSheetPresenter.h"

#include "settings/ActionEditorSheetHost.h"
#include "settings/SettingsViewModel.h"

#include <QDialog>
#include <QTimer>

SettingsSheetPresenter::SettingsSheetPresenter(SettingsViewModel &model, ActionEditorSheetRegistry &registry,
                                               QWidget *window)
    : QObject(window), m_model(model), m_window(window)
{
    m_editorHost = new ActionEditorSheetHost(registry, window, this);
    connect(&m_model, &SettingsViewModel::editingActionChanged, this, &SettingsSheetPresenter::syncEditSheet);
    connect(&m_model, &SettingsViewModel::addTypePickerChanged, this, &SettingsSheetPresenter::syncAddTypeSheet);
    connect(&m_model, &SettingsViewModel::newActionDraftChanged, this, &SettingsSheetPresenter::syncNewActionSheet);
}

void SettingsSheetPresenter::syncEditSheet()
{
    syncActionSheet(Open::edit, m_model.editingAction(), &SettingsViewModel::saveEditedAction,
                    &SettingsViewModel::closeEditSheet);
}

void SettingsSheetPresenter::syncNewActionSheet()
{
    if (m_model.newActionDraft() && m_addTypeSheet) {
        // The new action's sheet follows the type sheet once that one has gone.
        return;
    }
    syncActionSheet(Open::add, m_model.newActionDraft(), &SettingsViewModel::appendNewAction,
                    &SettingsViewModel::closeNewActionSheet);
}

void SettingsSheetPresenter::syncActionSheet(Open kind, const std::optional<ActionItem> &action,
                                             void (SettingsViewModel::*save)(const ActionItem &),
                                             void (SettingsViewModel::*close)())
{
    if (!action) {
        // The kinds share the host, so clearing one state must not close a sheet of the other
        // kind.
        if (m_open == kind) {
            m_open = Open::none;
            // Raising the token before close makes the closed callback stale, so it does not clear
            // the model state a second time.
            ++m_token;
            m_editorHost->close();
        }
        return;
    }
    SettingsViewModel *model = &m_model;
    m_open = kind;
    // Each opening gets its own number. If an edit sheet opens with 1 and a new action's sheet
    // replaces it with 2, the late callback holding 1 is ignored and m_open stays add.
    const quint64 token = ++m_token;
    const bool shown = m_editorHost->open(
        *action, kind == Open::add, [model, save](const ActionItem &saved) { (model->*save)(saved); },
        [this, model, close, token] {
            // A sheet replaced by a newer one says nothing about the newer one's state.
            if (token != m_token)
                return;
            m_open = Open::none;
            (model->*close)();
        });
    // No sheet means no closed callback to rely on, so the state is cleared here, or the model
    // would go on holding an action with nothing on screen.
    if (!shown) {
        m_open = Open::none;
        (m_model.*close)();
    }
}

void SettingsSheetPresenter::syncAddTypeSheet()
{
    if (!m_model.showingAddTypePicker()) {
        if (m_addTypeSheet) {
            QDialog *sheet = m_addTypeSheet;
            // Forgotten before close, so code that runs during the closing already sees no type
            // sheet.
            m_addTypeSheet = nullptr;
            sheet->close();
        }
        return;
    }
    if (m_addTypeSheet)
        return;
    if (!m_addTypeFactory || !m_window) {
        // The request cannot be met, so the flag is taken back and a later request can raise it
        // anew.
        m_model.closeAddTypePicker();
        return;
    }
    SettingsViewModel *model = &m_model;
    QDialog *sheet = m_addTypeFactory(m_window, [model](ActionType type) { model->makeNewActionDraft(type); });
    if (!sheet) {
        m_model.closeAddTypePicker();
        return;
    }
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    m_addTypeSheet = sheet;
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        // The pointer is cleared before the deferred sync, which would otherwise hold back the new
        // action's sheet.
        if (m_addTypeSheet == sheet)
            m_addTypeSheet = nullptr;
        m_model.closeAddTypePicker();
        // The type sheet is gone: the new action's sheet (if a kind was chosen) comes up.
        QTimer::singleShot(0, this, &SettingsSheetPresenter::syncNewActionSheet);
    });
    sheet->open();
}

SettingsSheetPresenter::~SettingsSheetPresenter() = default;

QDialog *SettingsSheetPresenter::addTypeSheet() const
{
    // Converting the QPointer needs the full QDialog type, which the header merely forward
    // declares.
    return m_addTypeSheet;
}
