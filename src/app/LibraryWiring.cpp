/*
 * Joins the action library view to the settings view model. Edits made in the view travel through
 * its callbacks into the model, and the model's change signals bring the new state back into the
 * view. Installation registers the editor sheets and the add-type dialog first, then fills and
 * connects the view, and only then puts it in the window.
 */
#include "app/LibraryWiring.h"

#include "actions/MacShortcutsRunner.h"
#include "actions/QuickOpenLauncher.h"
#include "settings/ActionEditSheet.h"
#include "settings/ActionEditorSheetRegistry.h"
#include "settings/ActionLibraryView.h"
#include "settings/AddActionTypeSheet.h"
#include "settings/SettingsSheetPresenter.h"
#include "settings/SettingsViewModel.h"
#include "settings/SettingsWindowView.h"

#include <QDialog>
#include <QVBoxLayout>

void registerActionLibrarySheets()
{
    // The three kinds share one sheet class; the registry gets a factory for each, so a sheet is
    // made only when it is asked for.
    for (ActionType type : {ActionType::shortcut, ActionType::text, ActionType::stickyNote})
        ActionEditorSheetRegistry::shared().registerSheet(type, [](QWidget *parent) {
            return new ActionEditSheet(parent);
        });
}

QDialog *makeAddActionTypeDialog(QWidget *parent, std::function<void(ActionType)> onSelect)
{
    auto *dialog = new QDialog(parent);
    dialog->setWindowTitle(QStringLiteral("添加动作"));
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *sheet = new AddActionTypeSheet(dialog);
    layout->addWidget(sheet);
    // A choice only calls onSelect, which must hold a function. The connection keeps its own copy,
    // so the caller's may go.
    QObject::connect(sheet, &AddActionTypeSheet::typeSelected, dialog,
                     [onSelect](ActionType type) { onSelect(type); });
    // Closing goes through reject, so the dialog's result is Rejected even after a choice; callers
    // learn the kind from onSelect alone.
    QObject::connect(sheet, &AddActionTypeSheet::dismissRequested, dialog, &QDialog::reject);
    return dialog;
}

namespace {

// Copies the four parts of the model's state that the library shows. connectActionLibrary uses it
// for the first fill and again on each draftChanged.
void syncView(ActionLibraryView &view, SettingsViewModel &model)
{
    view.setActions(model.draft().actions);
    view.setSelectedCategory(model.libraryCategory());
    view.setCopyTargets(model.copyTargets());
    view.setFolderContentsEditing(model.isFolderContentsEditing());
}

} // namespace

ActionLibraryView *installActionLibrary(SettingsWindowView &window, SettingsViewModel &model)
{
    registerActionLibrarySheets();
    window.sheets()->setAddTypeSheetFactory(&makeAddActionTypeDialog);

    auto *view = new ActionLibraryView(
        [](std::stop_token stop) { return MacShortcutsRunner::shared().listShortcuts(stop); },
        [](const ActionItem &action) { return QuickOpenLauncher::quickOpenIcon(action); });
    // Connected before it enters the window, so the view already holds the model's actions and
    // category by then.
    connectActionLibrary(*view, model);
    window.setLibraryContent(view);
    return view;
}

void connectActionLibrary(ActionLibraryView &library, SettingsViewModel &model)
{
    ActionLibraryView *view = &library;
    // The callbacks keep this bare pointer, so the model must live as long as the view can call
    // them.
    SettingsViewModel *vm = &model;
    ActionLibraryView::Callbacks c;
    c.onEdit = [vm](const ActionItem &a) { vm->editAction(a); };
    c.onDelete = [vm](const ActionItem &a) { vm->deleteAction(a); };
    c.onCopyToProfile = [vm](const ActionItem &a, const ProfileSelection &target) {
        // A returned error means the copy failed, and the model shows it as a storage alert; an
        // empty result needs nothing more.
        if (const auto error = vm->copyActionToProfile(a, target))
            vm->showStorageAlert(*error);
    };
    c.onUnassignSlot = [vm](qint64 index) { vm->unassignSlot(index); };
    c.onUnassignFolderSlot = [vm](const QUuid &folder, qint64 index) { vm->unassignFolderSlot(folder, index); };
    c.onActionsChanged = [vm](const QList<ActionItem> &actions) { vm->setActions(actions); };
    c.onCategoryChanged = [vm](ActionType type) { vm->setLibraryCategory(type); };
    c.onDismissFolderEditing = [vm] { vm->setFolderContentsEditing(false); };
    view->setCallbacks(c);
    syncView(*view, model);

    // A changed draft can touch everything shown, so all parts are set again; the signals below
    // each update a single part. With the view as context, Qt drops these connections when either
    // side is destroyed.
    QObject::connect(vm, &SettingsViewModel::draftChanged, view, [view, vm] { syncView(*view, *vm); });
    QObject::connect(vm, &SettingsViewModel::actionsChanged, view, [view, vm] { view->setActions(vm->draft().actions); });
    QObject::connect(vm, &SettingsViewModel::libraryCategoryChanged, view,
                     [view](ActionType type) { view->setSelectedCategory(type); });
    QObject::connect(vm, &SettingsViewModel::copyTargetsChanged, view,
                     [view, vm] { view->setCopyTargets(vm->copyTargets()); });
    QObject::connect(vm, &SettingsViewModel::folderContentsEditingChanged, view,
                     [view](bool editing) { view->setFolderContentsEditing(editing); });
}
