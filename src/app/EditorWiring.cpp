/*
 * Builds the wheel editor and the preset bar around one SettingsViewModel and places both in the
 * settings window. Edits from either go into the model's draft, and its draftChanged signal
 * reports them back to whoever observes the binding. Running actions, profile identity, preview
 * scale and colour scheme arrive through further connections. The lambdas hold the model by
 * reference, so it must outlive the editor and the bar.
 */
#include "app/EditorWiring.h"

#include "actions/QuickOpenLauncher.h"
#include "actions/RunningShellWheelGuard.h"
#include "actions/ShellScriptService.h"
#include "actions/ShortcutExecutionService.h"
#include "actions/SystemMonitorService.h"
#include "app/WheelServices.h"
#include "ui/AppearanceSettingsStore.h"
#include "editor/WheelEditorModel.h"
#include "editor/WheelEditorView.h"
#include "editor/WheelPresetBar.h"
#include "settings/SettingsLayoutMetrics.h"
#include "settings/SettingsViewModel.h"
#include "settings/SettingsWindowView.h"

#include <QPointer>

namespace {

// Keeps no copy of the configuration: reads and writes go straight to the model's draft. The
// editor and the bar each get their own binding, yet share that one draft.
WheelConfigurationBinding draftBinding(SettingsViewModel &model)
{
    WheelConfigurationBinding binding;
    binding.read = [&model] { return model.draft(); };
    binding.write = [&model](const AppConfiguration &c) { model.setDraft(c); };
    // The connection ends with the context object, so an observer that is destroyed is no longer
    // called.
    binding.observe = [&model](QObject *context, std::function<void()> onChange) {
        QObject::connect(&model, &SettingsViewModel::draftChanged, context, [onChange] { onChange(); });
    };
    return binding;
}

// Joins the running ids of the script and shortcut services into one source. A change in either
// calls onChange, which carries no ids, so the observer reads them again through ids().
RunningActionsSource runningActions()
{
    RunningActionsSource source;
    source.ids = [] {
        return ShellScriptService::shared().runningActionIDs() + ShortcutExecutionService::shared().runningActionIDs();
    };
    source.observe = [](QObject *context, std::function<void()> onChange) {
        QObject::connect(&ShellScriptService::shared(), &ShellScriptService::runningActionIDsChanged, context,
                         [onChange] { onChange(); });
        QObject::connect(&ShortcutExecutionService::shared(), &ShortcutExecutionService::runningActionIDsChanged,
                         context, [onChange] { onChange(); });
    };
    return source;
}

} // namespace

void installWheelEditor(SettingsWindowView &view, SettingsViewModel &model)
{
    // The mark sits on the view itself, so a second call for the same view returns here, while
    // another view still gets its own editor.
    if (view.property("kestavonWheelEditorInstalled").toBool())
        return;
    view.setProperty("kestavonWheelEditorInstalled", true);

    WheelEditorModel::Services services;
    services.configuration = draftBinding(model);
    services.guard = &RunningShellWheelGuard::shared();
    services.monitor = &SystemMonitorService::shared();
    services.running = runningActions();
    services.onSwitchPreset = [&model](int offset) { model.switchPresetByOffset(offset); };
    auto *editorModel = new WheelEditorModel(services, &view);
    auto *editor = new WheelEditorView(editorModel, WheelServices::appearanceSource());
    editor->setQuickOpenIconLookup([](const ActionItem &action) { return QuickOpenLauncher::quickOpenIcon(action); });

    // The two values the window keeps for the editor: the switch direction and whether a
    // folder is open (the window's outside clicks turn it off).
    editorModel->setPresetSwitchDirection(model.wheelPresetSwitchDirection());
    QObject::connect(&model, &SettingsViewModel::wheelPresetSwitchDirectionChanged, editorModel,
                     &WheelEditorModel::setPresetSwitchDirection);
    // Folder editing is linked in both directions: this connection carries the model's state to
    // the editor, the next one carries the editor's state back.
    QObject::connect(&model, &SettingsViewModel::folderContentsEditingChanged, editorModel,
                     &WheelEditorModel::setFolderContentsEditing);
    QObject::connect(editorModel, &WheelEditorModel::folderContentsEditingChanged, &model,
                     [&model](bool editing) {
                         // A value the model already holds is not written again, which keeps a
                         // change that came from the model from being sent back to it.
                         if (model.isFolderContentsEditing() != editing)
                             model.setFolderContentsEditing(editing);
                     });

    auto updateIdentity = [editor, &model] { editor->setIdentityAppName(model.wheelEditorIdentity().appName); };
    QObject::connect(&model, &SettingsViewModel::selectedProfileChanged, editor, updateIdentity);
    // The signal reports only later changes of profile, so the name of the one already selected is
    // set here by hand. The scale and the scheme below get their first value in the same way.
    updateIdentity();
    auto updateScale = [editor](const SettingsLayoutMetrics &metrics) {
        editor->setPreviewScale(metrics.wheelPreviewScale);
    };
    QObject::connect(&view, &SettingsWindowView::layoutMetricsChanged, editor, updateScale);
    updateScale(view.layoutMetrics());

    auto *bar = new WheelPresetBar(
        draftBinding(model), model.copyTargets(),
        [&model](const ProfileSelection &target) { model.copyActivePresetToProfile(target); },
        [&model](const QUuid &id) { model.activatePreset(id); });
    // The bar got its copy targets as a value when it was built, so a changed list has to be
    // handed to it again.
    QObject::connect(&model, &SettingsViewModel::copyTargetsChanged, bar,
                     [bar, &model] { bar->setCopyTargets(model.copyTargets()); });
    auto updateScheme = [bar] { bar->setDarkScheme(AppearanceSettingsStore::shared().isDark()); };
    QObject::connect(&AppearanceSettingsStore::shared(), &AppearanceSettingsStore::resolvedSchemeChanged, bar,
                     updateScheme);
    updateScheme();

    // Both are handed over last, when their connections are made and their first values are set.
    view.setPresetBar(bar);
    view.setWheelEditor(editor);
}
