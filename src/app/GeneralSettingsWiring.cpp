// The general settings on the program's shared services: the launch-at-login manager on
// the XDG autostart entry, and the view with its stores, the desktop's URL handler and
// the user manual.
#include "app/GeneralSettingsWiring.h"

#include "ui/AppearanceSettingsStore.h"
#include "app/GeneralSettingsWindowController.h"
#include "app/UserManualWindowController.h"
#include "editors/GeneralSettingsView.h"
#include "editors/LaunchAtLoginManager.h"
#include "model/ConfigStore.h"
#include "model/WakeSettingsStore.h"
#include "online/UsageAnalytics.h"
#include "platform/Platform.h"
#include "platform/linux/XdgAutostartLoginItem.h"
#include "settings/SettingsDesign.h"

// The first call builds the manager and later calls return the same one; a function-local static
// is initialised once, even when first calls race.
LaunchAtLoginManager &LaunchAtLoginManager::shared()
{
    static LaunchAtLoginManager *manager = [] {
        // Static as well, so the item outlives this lambda and is still there for the manager
        // built on it.
        static XdgAutostartLoginItem item(XdgAutostartLoginItem::programLocation());
        auto *m = new LaunchAtLoginManager(item);
        // Refreshed before the pointer is handed out, so no caller gets a manager that has not
        // been refreshed once.
        m->refresh();
        return m;
    }();
    return *manager;
}

void installGeneralSettingsView(GeneralSettingsWindowController &controller)
{
    GeneralSettingsView::Services s;
    s.launchAtLogin = &LaunchAtLoginManager::shared();
    s.wakeSettings = &WakeSettingsStore::shared();
    s.appearance = &AppearanceSettingsStore::shared();
    s.analytics = &UsageAnalytics::shared();
    s.configStore = &ConfigStore::shared();
    s.openWebPage = [](const QUrl &url) {
        // FullyEncoded percent-encodes what a URL may not carry as is: a space in the path goes
        // out as %20.
        Platform::shared().launcher().openUrl(url.toString(QUrl::FullyEncoded));
    };
    s.openUserManual = [] { UserManualWindowController::shared().show(true); };
    const QUrl website = SettingsDesign::websiteURL();
    s.websiteURL = website;
    // The leading slash replaces the website's whole path: from a path of /a/b this gives
    // /privacy, not /a/privacy, on the same host.
    s.privacyPolicyURL = website.resolved(QUrl(QStringLiteral("/privacy")));
    s.userAgreementURL = website.resolved(QUrl(QStringLiteral("/terms")));
    controller.setContentView(new GeneralSettingsView(std::move(s)));
}
