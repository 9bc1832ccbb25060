/*
 * Registers factories for the action editors and connects the profile sidebar to the settings view
 * model. The factories run later, each time with the parent of the sheet being built. In the
 * sidebar, a user's choice goes to the model through callbacks, and the model's selection signal
 * brings the result back.
 */
#include "app/EditorsWiring.h"

#include "editors/AppProfileSidebarView.h"
#include "editors/QuickOpenEditSheet.h"
#include "editors/ShellScriptEditSheet.h"
#include "editors/ShortcutInputView.h"
#include "model/ConfigStore.h"
#include "settings/ActionEditSheet.h"
#include "settings/ActionEditorSheetRegistry.h"
#include "settings/SettingsViewModel.h"
#include "settings/SettingsWindowView.h"
#include "ui/ThemeIcon.h"

void registerEditorSheets()
{
    // Desktop entries and the sheets name their icons by theme name.
    ThemeIcon::useInstalledThemeWhenNoneIsSet();

    // Only these two types are registered here; the shortcut input goes into ActionEditSheet
    // through its own factory instead.
    ActionEditorSheetRegistry &registry = ActionEditorSheetRegistry::shared();
    registry.registerSheet(ActionType::shellScript, [](QWidget *parent) { return new ShellScriptEditSheet(parent); });
    registry.registerSheet(ActionType::openApp, [](QWidget *parent) { return new QuickOpenEditSheet(parent); });

    // The shortcut action's sheet embeds our input view: record, compose or pick.
    ActionEditSheet::setShortcutInputFactory([](QWidget *parent) {
        auto *view = new ShortcutInputView(QStringLiteral("快捷键"), true, parent);
        // The sheet reaches the input only through these calls, which hold a plain pointer to the
        // view and so must not be used after it is destroyed.
        ActionEditSheet::ShortcutInput input;
        input.widget = view;
        input.text = [view] { return view->shortcut(); };
        input.setText = [view](const QString &text) { view->setShortcut(text); };
        input.onChanged = [view](std::function<void()> changed) {
            // The new text is dropped from the notification; the listener fetches it through
            // text(). The view is also the context, so the connection lasts as long as it does.
            QObject::connect(view, &ShortcutInputView::shortcutChanged, view,
                             [changed](const QString &) { changed(); });
        };
        return input;
    });
}

AppProfileSidebarView *installEditors(SettingsWindowView &window, SettingsViewModel &model)
{
    registerEditorSheets();
    // The callbacks copy this pointer, so the model must outlive the sidebar.
    SettingsViewModel *vm = &model;
    AppProfileSidebarView::Callbacks callbacks;
    callbacks.onSelectProfile = [vm](const ProfileSelection &selection) { vm->selectProfile(selection); };
    callbacks.onSetConfigEnabled = [vm](const ProfileSelection &selection, bool on) {
        vm->setProfileEnabled(selection, on);
    };
    // The window asks "删除应用配置？" and deletes only when confirmed.
    callbacks.onRemoveProfile = [vm](const AppProfileBinding &binding) { vm->requestRemoveProfile(binding); };
    auto *sidebar = new AppProfileSidebarView(model.store(), callbacks);
    // The current selection is set once here, and the connection below covers later changes,
    // including those the sidebar itself asked for through onSelectProfile.
    sidebar->setSelectedProfile(model.selectedProfile());
    QObject::connect(vm, &SettingsViewModel::selectedProfileChanged, sidebar,
                     [sidebar, vm] { sidebar->setSelectedProfile(vm->selectedProfile()); });
    window.setProfileColumnContent(sidebar);
    return sidebar;
}
