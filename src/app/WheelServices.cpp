/*
 * Hands the wheel's controllers what they need from the rest of the program, as structs of
 * callbacks and pointers, and builds each controller's shared instance from its struct. Most
 * callbacks look up their service through shared() when they run, while the pointers, such as
 * those from Platform, are fetched as the struct is built. Building one controller can therefore
 * build another: modifier drag needs the gesture controller, which needs the overlay. At start-up
 * connectWakeSettings comes first, then startGestures, then startModifierDragWake.
 */
#include "app/WheelServices.h"
#include "app/InstalledApplicationsWiring.h"
#include "app/MemoryWiring.h"

#include "app/ModalScriptRunUi.h"

#include "actions/ActionExecutor.h"
#include "actions/FinderFolderResolver.h"
#include "actions/QuickOpenLauncher.h"
#include "actions/SelectionCaptureService.h"
#include "actions/SelectionSourceContext.h"
#include "actions/ShellScriptService.h"
#include "actions/ShellTextContext.h"
#include "actions/ShortcutExecutionService.h"
#include "actions/SystemMonitorService.h"
#include "ui/AppearanceSettingsStore.h"
#include "ui/ModalHost.h"
#include "model/ConfigStore.h"
#include "model/WakeSettingsStore.h"
#include "online/UsageAnalytics.h"
#include "platform/Platform.h"
#include "platform/x11/CompositorProbe.h"
#include "platform/x11/X11ScreenCopy.h"
#include "wheel/WheelAppearanceSource.h"
#include "wheel/WheelOverlayPanel.h"

#include <QCoreApplication>
#include <QTimer>

#include <memory>

namespace WheelServices {

namespace {

// Asks the store on each call, so a controller given this function sees changed wake settings
// without being rebuilt.
WheelWakeSettings currentWakeSettings()
{
    return WakeSettingsStore::shared().settings();
}

// Gives the profile name and the preset name that belong to one opening of the wheel.
GestureController::IdentityNames identityNames(const ProfileSelection &selection,
                                              const AppConfiguration &configuration)
{
    QString appName = QStringLiteral("全局");
    if (selection.isApp()) {
        appName = QStringLiteral("应用配置");
        // The generic name set above stays when no binding has the selected id, so an app profile
        // missing from the list still gets a name.
        for (const AppProfileBinding &binding : ConfigStore::shared().appProfileBindings()) {
            if (binding.id == *selection.appID()) {
                appName = binding.displayName;
                break;
            }
        }
    }
    // activeWheelPreset() is asked only when there is at least one preset; an empty list gives an
    // empty name.
    return {appName, configuration.wheelPresets.isEmpty() ? QString()
                                                          : configuration.activeWheelPreset().name};
}

// One question to the desktop about the front application per opening; everything the
// wheel and its action need of it follows from that answer.
GestureController::OpeningContext frontmostContext()
{
    const std::optional<FrontApplicationInfo> front = Platform::shared().frontApplication().frontmost();
    // With no front application this is false, so "nothing in front" is not mistaken for this
    // program.
    const bool own = front && front->isOwnProcess;
    std::optional<QString> bundle;
    // Own window in front gives (true, no id), an application without an identifier gives (false,
    // no id), and any other gives (false, its id). The store is never handed an empty string as an
    // id.
    if (front && !own && !front->applicationId.isEmpty())
        bundle = front->applicationId;
    ConfigStore &store = ConfigStore::shared();
    const ProfileSelection selection = store.profileSelectionForApplication(own, bundle);
    GestureController::OpeningContext context;
    // Configuration and names come from the same selection, so the names describe the
    // configuration the wheel opens with.
    context.configuration = store.configuration(selection);
    context.names = identityNames(selection, context.configuration);
    context.ownApplicationInFront = own;
    using Source = std::optional<SelectionSourceContext>;
    // Wrapped in a shared pointer inside a QVariant, so the gesture controller can carry the
    // source without knowing its type. captureSelection in gestureEnvironment unwraps it and must
    // name exactly this type, or it gets a null pointer and goes on with an empty source.
    context.selectionSource = QVariant::fromValue(std::make_shared<Source>(SelectionSourceContext::of(front)));
    return context;
}


// Pairs a read of the running ids with a subscription for each of the two services. onChange
// carries no ids, so a subscriber has to take the current set from read.
QList<WheelOverlayViewModel::RunningActionSource> runningSources()
{
    WheelOverlayViewModel::RunningActionSource scripts;
    scripts.read = [] { return ShellScriptService::shared().runningActionIDs(); };
    scripts.subscribe = [](QObject *context, std::function<void()> onChange) {
        // Queued, so onChange runs from the event loop of the thread context lives in and not
        // inside the service's emit. The connection ends when context is destroyed.
        return QObject::connect(&ShellScriptService::shared(), &ShellScriptService::runningActionIDsChanged,
                                context, [onChange](const QSet<QUuid> &) { onChange(); }, Qt::QueuedConnection);
    };
    WheelOverlayViewModel::RunningActionSource shortcuts;
    shortcuts.read = [] { return ShortcutExecutionService::shared().runningActionIDs(); };
    shortcuts.subscribe = [](QObject *context, std::function<void()> onChange) {
        return QObject::connect(&ShortcutExecutionService::shared(),
                                &ShortcutExecutionService::runningActionIDsChanged, context,
                                [onChange] { onChange(); }, Qt::QueuedConnection);
    };
    return {scripts, shortcuts};
}

// Shows an alert with the buttons in list order and returns runModalAlert's number. The set-up
// lambda holds the arguments by reference, so it must not be kept beyond this call.
int askModal(const QString &message, const QString &informative, ModalAlert::Style style,
             const QStringList &buttons)
{
    return runModalAlert([&](ModalAlert &alert) {
        alert.style = style;
        alert.messageText = message;
        alert.informativeText = informative;
        for (const QString &button : buttons)
            alert.addButton(button);
    });
}

} // namespace

WheelAppearanceSource appearanceSource()
{
    WheelAppearanceSource source;
    source.modeName = [] {
        switch (AppearanceSettingsStore::shared().mode()) {
        case AppearanceMode::Light: return QStringLiteral("light");
        case AppearanceMode::Dark: return QStringLiteral("dark");
        // Leaves the switch for the return below it, which also covers a value that is none of the
        // three modes.
        case AppearanceMode::System: break;
        }
        return QStringLiteral("system");
    };
    source.isDark = [] { return AppearanceSettingsStore::shared().isDark(); };
    source.observe = [](QObject *context, std::function<void()> onChange) {
        AppearanceSettingsStore &store = AppearanceSettingsStore::shared();
        // The mode name and the resolved scheme can change separately: going from System to Dark
        // on a dark desktop alters the name but not isDark. Both signals therefore lead to
        // onChange, which may run twice for one change.
        QObject::connect(&store, &AppearanceSettingsStore::resolvedSchemeChanged, context, onChange);
        QObject::connect(&store, &AppearanceSettingsStore::modeChanged, context, onChange);
    };
    return source;
}

WheelOverlayController::Environment overlayEnvironment()
{
    WheelOverlayController::Environment env;
    env.unboundedWheelTrigger = [] { return currentWakeSettings().unboundedWheelTrigger; };
    env.acquireMonitor = [] { SystemMonitorService::shared().acquire(); };
    env.releaseMonitor = [] { SystemMonitorService::shared().release(); };
    env.setLastWheelDisplayID = [](std::optional<quint32> id) { ModalHost::shared().setLastWheelDisplayID(id); };
    env.showStickyPreview = [](const ActionItem &note, bool placeLeft, QPointF anchor) {
        StickyNoteWindowController::shared().showPreview(note, placeLeft, anchor);
    };
    env.hideStickyPreview = [] { StickyNoteWindowController::shared().hidePreview(); };
    env.appearance = appearanceSource();
    env.runningSources = runningSources();
    env.isCompositing = [] { return CompositorProbe::isCompositing(); };
    env.copyScreen = [](const QRect &frame) { return X11ScreenCopy::copyScreen(frame); };
    env.screenChanged = [](const QRect &frame) { return X11ScreenCopy::screenChangedSinceCopy(frame); };
    env.endScreenWatch = [] { X11ScreenCopy::endChangeWatch(); };
    // Taken at once, unlike the callbacks around it, so building this struct also brings up the
    // monitor service. The sampler must live as long as the overlay controller, which is never
    // deleted.
    env.monitorFigures = &SystemMonitorService::shared().sampler();
    env.quickOpenIcon = [](const ActionItem &action) { return QuickOpenLauncher::quickOpenIcon(action); };
    env.observeMonitorTicks = [](QObject *context, std::function<void()> onTick) {
        // Not queued, unlike the running-action sources: when emitter and context share a thread,
        // onTick runs inside the emit.
        QObject::connect(&SystemMonitorService::shared(), &SystemMonitorService::tickChanged, context,
                         [onTick] { onTick(); });
    };
    return env;
}

GestureController::Environment gestureEnvironment()
{
    Platform &platform = Platform::shared();
    GestureController::Environment env;
    env.mouseWake = &platform.mouseWake();
    env.pointer = &platform.pointer();
    // Builds the overlay controller if it does not exist yet. overlayEnvironment must not look up
    // GestureController while it is being built, since the two function statics would then wait on
    // each other's initialisation.
    env.overlay = &WheelOverlayController::shared();
    env.wakeSettings = currentWakeSettings;
    env.frontmostContext = frontmostContext;
    // Starts a capture, reports its outcome through done and returns a function that cancels it.
    env.captureSelection = [](const QVariant &sourceValue,
                              std::function<void(GestureController::CaptureOutcome)> done) {
        using Source = std::optional<SelectionSourceContext>;
        const auto held = sourceValue.value<std::shared_ptr<Source>>();
        // A value that holds no source, or one of another type, becomes an empty source here
        // instead of a null dereference.
        const Source source = held ? *held : Source();
        auto capture = SelectionCaptureService::shared().capture(
            source, [done](const SelectionCaptureOutcome &outcome) {
                GestureController::CaptureOutcome result;
                // Each status fills only its own fields and leaves the others at their defaults.
                // done is called after all of them, cancelled included, so the controller hears of
                // a cancelled capture too.
                switch (outcome.status) {
                case SelectionCaptureOutcome::Status::captured:
                    result.selectedText = outcome.selected;
                    result.copiedText = outcome.copied;
                    break;
                case SelectionCaptureOutcome::Status::failed:
                    result.error = selectionCaptureErrorDescription(outcome.error);
                    break;
                case SelectionCaptureOutcome::Status::cancelled:
                    result.cancelled = true;
                    break;
                }
                done(result);
            });
        // Keeps its own copy of the capture handle, because the controller may call this long
        // after the present function has returned. The check covers a capture() that gave back a
        // null handle.
        return std::function<void()>([capture] {
            if (capture)
                capture->cancel();
        });
    };
    env.validateShellTextContext = [](const std::optional<QString> &selected,
                                      const std::optional<QString> &copied) -> std::optional<QString> {
        // A missing text is checked as an empty one. An empty result means there was no objection;
        // otherwise it holds the description to show.
        if (const auto error = validateShellTextContext(selected.value_or(QString()), copied.value_or(QString())))
            return error->description();
        return std::nullopt;
    };
    env.lookUpFinderFolder = [](std::function<void(std::optional<QString>)> done) {
        return FinderFolderResolver::lookUp(QCoreApplication::instance(), std::move(done));
    };
    env.runningShellScripts = [] { return ShellScriptService::shared().runningActionIDs(); };
    env.stopShellScript = [](const ActionItem &action) { ShellScriptService::shared().stop(action.id); };
    env.runShellScript = [](const ActionItem &action, const std::optional<QString> &workingDirectory,
                            const std::optional<QString> &selected, const std::optional<QString> &copied) {
        // Set as soon as one of the texts exists, with the missing one made empty: selected "abc"
        // and nothing copied give ("abc", ""). With neither, texts stays unset, so run() can tell
        // "no texts" from two empty ones.
        std::optional<ShellTextPair> texts;
        if (selected || copied)
            texts = ShellTextPair(selected.value_or(QString()), copied.value_or(QString()));
        ShellScriptService::shared().run(action.id, action, workingDirectory, texts);
    };
    env.runningShortcuts = [] { return ShortcutExecutionService::shared().runningActionIDs(); };
    env.cancelShortcut = [](const ActionItem &action) { ShortcutExecutionService::shared().cancel(action.id); };
    env.executeAction = [](const ActionItem &action) { ActionExecutor::shared().execute(action); };
    env.countUsage = [](const QString &key) { UsageAnalytics::shared().incrementCount(key); };
    env.pinStickyNote = [](const ActionItem &note, bool placeLeft, QPointF anchor) {
        StickyNoteWindowController::shared().pin(note, placeLeft, anchor);
    };
    env.showFailureAlert = [](const QString &title, const QString &text) {
        // The number from askModal is dropped, as a single button leaves nothing to decide.
        askModal(title.isEmpty() ? QStringLiteral("执行结果") : title, text, ModalAlert::Style::Warning,
                 {QStringLiteral("好")});
    };
    return env;
}

ModifierDragWakeController::Environment modifierDragEnvironment()
{
    Platform &platform = Platform::shared();
    ModifierDragWakeController::Environment env;
    env.modifiers = &platform.modifiers();
    env.pointerMotion = &platform.pointerMotion();
    env.pointer = &platform.pointer();
    env.trust = &platform.trust();
    // Builds the gesture controller if needed, and through its environment the overlay controller
    // as well.
    env.gestures = &GestureController::shared();
    env.wakeSettings = currentWakeSettings;
    env.showFailureAlert = [](const QString &title, const QString &text) {
        askModal(title, text, ModalAlert::Style::Warning, {QStringLiteral("好")});
    };
    return env;
}

PermissionStatus::Environment permissionEnvironment()
{
    PermissionStatus::Environment env;
    env.trust = &Platform::shared().trust();
    // Both controllers are looked up inside the lambdas, so creating PermissionStatus does not
    // create them; the first call does.
    env.startGestureController = [] { GestureController::shared().start(); };
    env.startModifierDragWake = [] { ModifierDragWakeController::shared().start(); };
    env.recordMilestone = [](const QString &) {
        UsageAnalytics::shared().recordMilestone(UsageAnalytics::Milestone::AccessibilityGranted);
    };
    // Through the desktop launcher, as a script's settings link: when nothing on this
    // desktop handles the other system's settings address, the user gets the desktop's
    // own message instead of nothing.
    env.openAddress = [](const QString &address) {
        ModalScriptRunUi::shared()->openLink(address);
        return true;
    };
    return env;
}

StickyNoteWindowController::Environment stickyNoteEnvironment()
{
    StickyNoteWindowController::Environment env;
    env.globalStickyNotes = [] { return ConfigStore::shared().globalStickyNotes(); };
    env.updateStickyNote = [](const QUuid &id, const QString &content) {
        return ConfigStore::shared().updateStickyNote(id, std::nullopt, content);
    };
    env.restoreStickyNote = [](const ActionItem &note) { return ConfigStore::shared().restoreStickyNote(note); };
    env.observeConfiguration = [](QObject *context, std::function<void()> onChange) {
        QObject::connect(&ConfigStore::shared(), &ConfigStore::wheelConfigurationDidChange, context,
                         [onChange] { onChange(); });
    };
    env.askSaveChanges = [] {
        // This question and the next list their buttons in the same order: save, do not save,
        // cancel. The caller gets only a number back, so keep the two orders alike.
        return askModal(QStringLiteral("便签未保存"), QStringLiteral("是否保存更改？"), ModalAlert::Style::Warning,
                        {QStringLiteral("保存"), QStringLiteral("不保存"), QStringLiteral("取消")});
    };
    env.askKeepDeletedNote = [] {
        return askModal(QStringLiteral("便签已被删除"),
                        QStringLiteral("这条便签已在别处删除，窗口中的文字只保留在这里。是否将其存为新便签？"),
                        ModalAlert::Style::Warning,
                        {QStringLiteral("存为新便签"), QStringLiteral("不保存"), QStringLiteral("取消")});
    };
    // The overlay's callbacks reach the sticky-note controller and these two reach the overlay.
    // Both sides look the other up only when called, so neither needs the other to be constructed.
    env.overlayWindow = []() -> QWidget * { return WheelOverlayController::shared().panel(); };
    env.shownWheel = [] { return WheelOverlayController::shared().shownWheel(); };
    return env;
}

void connectWakeSettings()
{
    // Without this flag a second call would add both connections again, and each settings change
    // would run apply four times instead of twice.
    static bool connected = false;
    if (connected)
        return;
    connected = true;
    // The configuration store learns which application is in front from the desktop.
    ConfigStore::shared().setFrontmostApplicationProvider(
        {[] { return Platform::shared().frontApplication().isOwnApplicationInFront(); },
         []() -> std::optional<QString> {
             // This program's own identifier is not filtered out here; the first function of the
             // pair answers that question.
             const auto front = Platform::shared().frontApplication().frontmost();
             if (!front || front->applicationId.isEmpty())
                 return std::nullopt;
             return front->applicationId;
         }});
    // After every change of the wake settings: at once, and once more on the next turn of
    // the event loop.
    WakeSettingsStore &wake = WakeSettingsStore::shared();
    // Runs twice for one change, so both handlers must cope with being called again on unchanged
    // settings.
    auto apply = [] {
        GestureController::shared().resetIfMouseWakeDisabled();
        ModifierDragWakeController::shared().handleWakeSettingsChange();
    };
    QObject::connect(&wake, &WakeSettingsStore::wakeSettingsDidChange, &wake, apply);
    QObject::connect(&wake, &WakeSettingsStore::wakeSettingsDidChange, &wake, apply, Qt::QueuedConnection);
}

void startGestures()
{
    GestureController::shared().start();
    // Once the start-up is done: the wheel's window and glass, ready for the first gesture.
    QTimer::singleShot(0, &WheelOverlayController::shared(), [] {
        // prewarm gets a pointer to this local copy, which is gone when the lambda returns, so it
        // must not keep the pointer.
        const AppConfiguration global = ConfigStore::shared().defaultConfiguration();
        WheelOverlayController::shared().prewarm(&global);
    });
    MemoryWiring::install();
    InstalledApplicationsWiring::install();
}

void startModifierDragWake()
{
    // When startGestures has run, the gesture controller this one points to already exists;
    // otherwise it is built here first.
    ModifierDragWakeController::shared().start();
}

} // namespace WheelServices

// The shared instances of the wheel's controllers, built with the collaborators above.

PermissionStatus &PermissionStatus::shared()
{
    // Like the four below, made on the first call and never deleted, so no destructor runs at
    // exit, when the services it uses may already be gone.
    static PermissionStatus *instance = new PermissionStatus(WheelServices::permissionEnvironment());
    return *instance;
}

GestureController &GestureController::shared()
{
    static GestureController *instance = new GestureController(WheelServices::gestureEnvironment());
    return *instance;
}

ModifierDragWakeController &ModifierDragWakeController::shared()
{
    // The first call runs the whole chain before this constructor: overlay, then gestures, then
    // modifier drag.
    static ModifierDragWakeController *instance =
        new ModifierDragWakeController(WheelServices::modifierDragEnvironment());
    return *instance;
}

WheelOverlayController &WheelOverlayController::shared()
{
    // The end of that chain: building its environment looks up no other controller.
    static WheelOverlayController *instance = new WheelOverlayController(WheelServices::overlayEnvironment());
    return *instance;
}

StickyNoteWindowController &StickyNoteWindowController::shared()
{
    // Made by whichever call comes first, such as a preview or a pin from the wheel.
    static StickyNoteWindowController *instance =
        new StickyNoteWindowController(WheelServices::stickyNoteEnvironment());
    return *instance;
}
