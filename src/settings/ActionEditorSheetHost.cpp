/*
 * Wraps a sheet from the registry in a dialog and turns its save and cancel requests into the
 * dialog's result. All ways of finishing meet in the finished signal, which runs onClosed.
 */
#include "settings/ActionEditorSheetHost.h"

#include "settings/ActionEditorSheet.h"
#include "settings/ActionEditorSheetRegistry.h"
#include "ui/RoomScrollArea.h"

#include <QDialog>
#include <QVBoxLayout>

#include <memory>

ActionEditorSheetHost::ActionEditorSheetHost(ActionEditorSheetRegistry &registry, QWidget *window, QObject *parent)
    : QObject(parent), m_registry(registry), m_window(window)
{
}

bool ActionEditorSheetHost::open(const ActionItem &action, bool isNew,
                                 std::function<void(const ActionItem &)> onSave, std::function<void()> onClosed)
{
    // Rejects an open dialog first, so its onClosed runs before the new sheet is made, even if
    // none is registered for the new kind.
    close();
    auto *dialog = new QDialog(m_window);
    ActionEditorSheet *sheet = m_registry.makeSheet(action.type, dialog);
    if (!sheet) {
        // Nothing was shown yet, so onClosed is not called on this path.
        delete dialog;
        return false;
    }
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setObjectName(QStringLiteral("actionEditorSheet"));
    dialog->setAccessibleName(action.label);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    // On a screen with too little room the whole sheet scrolls inside (its buttons with it).
    layout->addWidget(new RoomScrollArea(sheet, dialog));
    sheet->load(action, isNew);
    m_dialog = dialog;
    m_sheet = sheet;

    // onClosed runs once, whichever way the dialog goes.
    auto closed = std::make_shared<std::function<void()>>(std::move(onClosed));
    connect(sheet, &ActionEditorSheet::saveRequested, dialog, [dialog, sheet, onSave] {
        if (!sheet->canSave())
            return;
        // The edited action is copied and handed over before accept, so onSave runs ahead of
        // onClosed.
        const ActionItem edited = sheet->editedAction();
        if (onSave)
            onSave(edited);
        dialog->accept();
    });
    connect(sheet, &ActionEditorSheet::cancelRequested, dialog, &QDialog::reject);
    connect(dialog, &QDialog::finished, this, [closed] {
        if (*closed) {
            // Emptied before the call, so a second finished signal, even one raised from inside
            // onClosed, finds nothing to run.
            const auto run = std::move(*closed);
            *closed = nullptr;
            run();
        }
    });
    dialog->open();
    return true;
}

void ActionEditorSheetHost::close()
{
    if (m_dialog)
        m_dialog->reject();
    // The dialog deletes itself later, so the pointers are cleared here to make isOpen false at
    // once.
    m_dialog = nullptr;
    m_sheet = nullptr;
}

ActionEditorSheetHost::~ActionEditorSheetHost() = default;

bool ActionEditorSheetHost::isOpen() const
{
    // After a save or cancel the pointer turns null only when the dialog is destroyed.
    return !m_dialog.isNull();
}

QDialog *ActionEditorSheetHost::dialog() const
{
    return m_dialog;
}

ActionEditorSheet *ActionEditorSheetHost::sheet() const
{
    return m_sheet;
}
