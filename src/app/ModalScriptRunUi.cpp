#include "app/ModalScriptRunUi.h"

#include "actions/QuickOpenLauncher.h"
#include "platform/Platform.h"
#include "ui/ModalHost.h"
#include "wheel/WheelOverlayController.h"

std::shared_ptr<ModalScriptRunUi> ModalScriptRunUi::shared()
{
    static auto ui = std::make_shared<ModalScriptRunUi>();
    return ui;
}

int ModalScriptRunUi::runAlert(const ScriptAlertSpec &spec)
{
    return runModalAlert([&spec](ModalAlert &alert) {
        alert.style = spec.style == ScriptAlertSpec::Style::Informational
                          ? ModalAlert::Style::Informational
                          : ModalAlert::Style::Warning;
        alert.messageText = spec.message;
        alert.informativeText = spec.informativeText;
        for (const QString &button : spec.buttons)
            alert.addButton(button);
    });
}

std::optional<QString> ModalScriptRunUi::chooseFolder(const QString &title, const QString &message,
                                                      const QString &startFolder)
{
    const auto chosen = QuickOpenLauncher::chooseFolder(false, true, title, message, startFolder);
    if (!chosen)
        return std::nullopt;
    return chosen->path;
}

void ModalScriptRunUi::openLink(const QString &address)
{
    // Settings pages of another desktop have no handler here; the desktop says so itself.
    Platform::shared().launcher().openUrl(address);
}

void ModalScriptRunUi::hideWheelImmediately()
{
    WheelOverlayController::shared().hideImmediately();
}
