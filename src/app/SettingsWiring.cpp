/*
 * Builds the settings view on the first request and returns that same view afterwards. The
 * controller's prepare() and show() both call installSettingsWindowContent, so whichever runs
 * first does the work. The view gets the shared model and the callbacks for the accessibility
 * permission, is then connected to the notices, the storage alerts and the editors, and only at
 * the end becomes the window's central widget.
 */
#include "app/SettingsWiring.h"

#include "actions/RunningShellWheelGuard.h"
#include "app/EditorWiring.h"
#include "app/EditorsWiring.h"
#include "app/GeneralSettingsWindowController.h"
#include "app/LibraryWiring.h"
#include "app/NoticesWiring.h"
#include "app/SettingsWindowController.h"
#include "app/StorageAlertWiring.h"
#include "model/ConfigStore.h"
#include "online/UsageAnalytics.h"
#include "settings/SettingsTopBar.h"
#include "settings/SettingsViewModel.h"
#include "settings/SettingsWindowView.h"
#include "wheel/PermissionStatus.h"

#include <QCoreApplication>
#include <QPointer>

namespace {
// Becomes null by itself if the window deletes the view, so the check in
// installSettingsWindowContent never sees a dangling pointer.
QPointer<SettingsWindowView> g_view;
} // namespace

SettingsViewModel &SettingsViewModel::shared()
{
    // Made on first use and never deleted here, so the references that the connections below
    // capture stay valid until the process ends.
    static SettingsViewModel *model = [] {
        auto *m = new SettingsViewModel(ConfigStore::shared(), RunningShellWheelGuard::shared());
        m->setPresetImportRecorder(
            [] { UsageAnalytics::shared().recordMilestone(UsageAnalytics::Milestone::PresetImported); });
        return m;
    }();
    return *model;
}

SettingsWindowView *settingsWindowView()
{
    return g_view;
}

SettingsWindowView *installSettingsWindowContent(SettingsWindowController &controller)
{
    if (g_view)
        return g_view;
    SettingsViewModel &model = SettingsViewModel::shared();
    ConfigStore &store = model.store();

    PermissionMenuButton::Permission permission;
    permission.isGranted = [] { return PermissionStatus::shared().isAccessibilityGranted(); };
    permission.openSettings = [] { PermissionStatus::shared().openAccessibilitySettings(); };
    permission.refresh = [] { PermissionStatus::shared().refresh(); };

    auto *view = new SettingsWindowView(model, permission);
    // Set before the wiring below, so settingsWindowView() already returns the view while those
    // calls run.
    g_view = view;
    QObject::connect(&PermissionStatus::shared(), &PermissionStatus::isAccessibilityGrantedChanged, view->topBar(),
                     &SettingsTopBar::permissionChanged);
    QObject::connect(view, &SettingsWindowView::generalSettingsRequested, view,
                     [] { GeneralSettingsWindowController::shared().show(); });
    NoticesWiring::plugIntoSettingsWindow(*view);

    // The store's load and save problems come up as the "配置存储" alert.
    StorageAlertWiring::showInSettingsWindow(store, model, view);

    // Quitting with the window open never loses an edit of the last 250 ms, nor one whose
    // write failed earlier.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &model, [&model] { model.flushPendingSaves(); });

    installActionLibrary(*view, model);
    installEditors(*view, model);
    installWheelEditor(*view, model);

    controller.setContentView(view);
    return view;
}
