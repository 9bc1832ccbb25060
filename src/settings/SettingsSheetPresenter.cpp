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
    const std::optional<ActionItem> &action = m_model.editingAction();
    if (!action) {
        if (m_open == Open::edit) {
            m_open = Open::none;
            ++m_token;
            m_editorHost->close();
        }
        return;
    }
    SettingsViewModel *model = &m_model;
    m_open = Open::edit;
    const quint64 token = ++m_token;
    const bool shown = m_editorHost->open(
        *action, false, [model](const ActionItem &saved) { model->saveEditedAction(saved); },
        [this, model, token] {
            // A sheet replaced by a newer one says nothing about the newer one's state.
            if (token != m_token)
                return;
            m_open = Open::none;
            model->closeEditSheet();
        });
    if (!shown) {
        m_open = Open::none;
        m_model.closeEditSheet();
    }
}

void SettingsSheetPresenter::syncNewActionSheet()
{
    const std::optional<ActionItem> &action = m_model.newActionDraft();
    if (!action) {
        if (m_open == Open::add) {
            m_open = Open::none;
            ++m_token;
            m_editorHost->close();
        }
        return;
    }
    if (m_addTypeSheet) {
        // The new action's sheet follows the type sheet once that one has gone.
        return;
    }
    SettingsViewModel *model = &m_model;
    m_open = Open::add;
    const quint64 token = ++m_token;
    const bool shown = m_editorHost->open(
        *action, true, [model](const ActionItem &saved) { model->appendNewAction(saved); },
        [this, model, token] {
            // A sheet replaced by a newer one says nothing about the newer one's state.
            if (token != m_token)
                return;
            m_open = Open::none;
            model->closeNewActionSheet();
        });
    if (!shown) {
        m_open = Open::none;
        m_model.closeNewActionSheet();
    }
}

void SettingsSheetPresenter::syncAddTypeSheet()
{
    if (!m_model.showingAddTypePicker()) {
        if (m_addTypeSheet) {
            QDialog *sheet = m_addTypeSheet;
            m_addTypeSheet = nullptr;
            sheet->close();
        }
        return;
    }
    if (m_addTypeSheet)
        return;
    if (!m_addTypeFactory || !m_window) {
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
    return m_addTypeSheet;
}
