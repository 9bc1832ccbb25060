/*
 * Connects the wheel's controllers to the platform, to each other and to the message boxes they
 * show. Each environment function fills a struct of pointers and callbacks, so the controllers
 * reach their surroundings only through what is set here. The pointers refer to shared objects
 * that the environments do not own. Callbacks look up their shared object when they run, which
 * lets controllers refer to each other without needing one another while an environment is built.
 * The start and stop functions run the controllers in opposite orders.
 */
#include "wheel/WheelServices.h"

#include "platform/Platform.h"
#include "wheel/WheelAppearanceSource.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include "wheel/WheelOverlayPanel.h"
#include <QUrl>

namespace WheelServices {

namespace {

WheelWakeSettings currentWakeSettings()
{
    return WheelWakeSettings();
}

AppConfiguration frontmostConfiguration()
{
    AppConfiguration configuration;
    configuration.normalizePresets();
    return configuration;
}

WheelAppearanceSource appearanceSource()
{
    return WheelAppearanceSource{};
}

} // namespace

WheelOverlayController::Environment overlayEnvironment()
{
    WheelOverlayController::Environment env;
    // A callback and not a stored value, so the setting is read at each call.
    env.unboundedWheelTrigger = [] { return currentWakeSettings().unboundedWheelTrigger; };
    env.showStickyPreview = [](const ActionItem &note, bool placeLeft, QPointF anchor) {
        StickyNoteWindowController::shared().showPreview(note, placeLeft, anchor);
    };
    env.hideStickyPreview = [] { StickyNoteWindowController::shared().hidePreview(); };
    env.appearance = appearanceSource();
    return env;
}

GestureController::Environment gestureEnvironment()
{
    Platform &platform = Platform::shared();
    GestureController::Environment env;
    env.mouseWake = &platform.mouseWake();
    env.pointer = &platform.pointer();
    env.overlay = &WheelOverlayController::shared();
    env.wakeSettings = currentWakeSettings;
    env.frontmostConfiguration = frontmostConfiguration;
    env.isOwnAppFrontmost = [] { return Platform::shared().frontApplication().isOwnApplicationInFront(); };
    env.pinStickyNote = [](const ActionItem &note, bool placeLeft, QPointF anchor) {
        StickyNoteWindowController::shared().pin(note, placeLeft, anchor);
    };
    env.showFailureAlert = [](const QString &title, const QString &text) {
        QMessageBox box(QMessageBox::Warning, title.isEmpty() ? QStringLiteral("执行结果") : title, text);
        // Replaces the text passed to the constructor: the title becomes the main line, with a
        // default when it is empty, and the message goes below it as informative text.
        box.setText(title.isEmpty() ? QStringLiteral("执行结果") : title);
        box.setInformativeText(text);
        box.addButton(QStringLiteral("好"), QMessageBox::AcceptRole);
        // Blocks the caller until the box is closed, while events go on being handled.
        box.exec();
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
    // Taken at once, unlike in the callbacks, so GestureController::shared() is reached while this
    // environment is built.
    env.gestures = &GestureController::shared();
    env.wakeSettings = currentWakeSettings;
    return env;
}

PermissionStatus::Environment permissionEnvironment()
{
    PermissionStatus::Environment env;
    env.trust = &Platform::shared().trust();
    env.startGestureController = [] { GestureController::shared().start(); };
    env.startModifierDragWake = [] { ModifierDragWakeController::shared().start(); };
    env.openAddress = [](const QString &address) { return QDesktopServices::openUrl(QUrl(address)); };
    return env;
}

StickyNoteWindowController::Environment stickyNoteEnvironment()
{
    StickyNoteWindowController::Environment env;
    // Returns 1000 for save, 1001 for discard and 1002 for anything else, so leaving the box
    // without choosing counts as cancel. The caller depends on these numbers.
    env.askSaveChanges = [] {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("便签未保存"), QStringLiteral("便签未保存"));
        box.setInformativeText(QStringLiteral("是否保存更改？"));
        QPushButton *save = box.addButton(QStringLiteral("保存"), QMessageBox::AcceptRole);
        QPushButton *discard = box.addButton(QStringLiteral("不保存"), QMessageBox::DestructiveRole);
        box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
        box.exec();
        if (box.clickedButton() == static_cast<QAbstractButton *>(save))
            return 1000;
        if (box.clickedButton() == static_cast<QAbstractButton *>(discard))
            return 1001;
        return 1002;
    };
    // Looked up at call time, because the overlay's environment in turn calls the sticky notes.
    env.overlayWindow = []() -> QWidget * { return WheelOverlayController::shared().panel(); };
    return env;
}

void startWakeControllers()
{
    // Permission monitoring comes first; the modifier drag comes last because it works through the
    // gesture controller.
    PermissionStatus::shared().startMonitoring();
    GestureController::shared().start();
    ModifierDragWakeController::shared().start();
}

void stopWakeControllers()
{
    // The reverse of the start: the modifier drag stops before the gesture controller it uses.
    ModifierDragWakeController::shared().stop();
    GestureController::shared().stop();
    PermissionStatus::shared().stopMonitoring();
}

} // namespace WheelServices
