// The shared action services: the desktop's services, the modal host and the usage
// counter they are built with.
#include "actions/ActionExecutor.h"
#include "actions/FinderFolderResolver.h"
#include "actions/MacShortcutsRunner.h"
#include "actions/ProcessCommandRunner.h"
#include "actions/QuickOpenLauncher.h"
#include "actions/SelectionCaptureService.h"
#include "actions/ShellScriptService.h"
#include "actions/ScriptRunUi.h"
#include "actions/ShortcutExecutionService.h"
#include "actions/SystemMonitorSampler.h"
#include "app/ModalScriptRunUi.h"
#include "online/UsageAnalytics.h"
#include "platform/Platform.h"
#include "platform/linux/SystemMetricsReader.h"
#include "ui/ModalAlert.h"
#include "ui/ModalHost.h"

#include <QCoreApplication>
#include <QTimer>
#include <QtDebug>

namespace {

// At the very end of the program: whatever script is still running is stopped for good.
void stopScriptsAtExit()
{
    ProcessCommandRunner::terminateAllRunning();
}

// A failed run, in the run-result alert (titled with the action's label), from the event
// loop so that no alert opens inside the gesture's release.
void showRunFailure(const QString &title, const QString &text)
{
    QTimer::singleShot(0, qApp, [title, text] {
        ModalScriptRunUi::shared()->runAlert(runResultAlertSpec(title, text, false));
    });
}

} // namespace

std::shared_ptr<const SystemMetrics> SystemMonitorSampler::defaultReader()
{
    static const auto reader = std::make_shared<const SystemMetricsReader>(QStringLiteral("/"));
    return reader;
}

SelectionCaptureService &SelectionCaptureService::shared()
{
    static SelectionCaptureService *service = new SelectionCaptureService(Platform::shared());
    return *service;
}

QuickOpenLauncher &QuickOpenLauncher::shared()
{
    static QuickOpenLauncher *instance = [] {
        Platform &platform = Platform::shared();
        return new QuickOpenLauncher(platform.applications(), platform.launcher(),
                                     [](const QString &title, const QString &message) {
                                         runModalAlert([&](ModalAlert &alert) {
                                             alert.messageText = title;
                                             alert.informativeText = message;
                                             alert.style = ModalAlert::Style::Warning;
                                             alert.addButton(QStringLiteral("好"));
                                         });
                                     });
    }();
    return *instance;
}

ShellScriptService &ShellScriptService::shared()
{
    static ShellScriptService *service = [] {
        Collaborators c;
        c.ui = ModalScriptRunUi::shared();
        c.capture = &SelectionCaptureService::shared();
        c.front = &Platform::shared().frontApplication();
        c.lookUpFinderFolder = [](std::function<void(std::optional<QString>)> done) {
            return FinderFolderResolver::lookUp(QCoreApplication::instance(), std::move(done));
        };
        qAddPostRoutine(stopScriptsAtExit);
        return new ShellScriptService(std::move(c));
    }();
    return *service;
}

ActionExecutor &ActionExecutor::shared()
{
    static ActionExecutor *instance = [] {
        Platform &platform = Platform::shared();
        Services s;
        s.keyPoster = &platform.keyPoster();
        s.clipboard = &platform.clipboard();
        s.trust = &platform.trust();
        s.shortcuts = &ShortcutExecutionService::shared();
        s.quickOpen = [](const ActionItem &item) { QuickOpenLauncher::shared().open(item); };
        s.runMacShortcut = [](const QString &name) { MacShortcutsRunner::shared().run(name); };
        s.countUse = [](const QString &key) { UsageAnalytics::shared().incrementCount(key); };
        // There is no system prompt to raise here: without the X server's input
        // extensions nothing can be posted, and the user is told so.
        s.requestTrust = [] { showRunFailure(QString(), ActionExecutor::noSyntheticInputText()); };
        s.showFailure = showRunFailure;
        return new ActionExecutor(std::move(s));
    }();
    return *instance;
}

MacShortcutsRunner &MacShortcutsRunner::shared()
{
    static MacShortcutsRunner *runner = new MacShortcutsRunner(ModalScriptRunUi::shared());
    return *runner;
}

