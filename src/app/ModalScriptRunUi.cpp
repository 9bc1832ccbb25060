/*
 * Turns what a running script asks of the user into modal alerts, a folder dialog, an opened link
 * or a hidden wheel. A link can fail in two ways: openUrl's result tells at once, or the
 * launcher's openFailed signal comes later and is matched against m_pendingLinks. Both end in
 * showLinkFailure, which shows its text through runAlert.
 */
#include "app/ModalScriptRunUi.h"

#include "actions/QuickOpenLauncher.h"
#include "platform/DesktopLauncher.h"
#include "platform/Platform.h"
#include "platform/PlatformResult.h"

#include <QObject>
#include "ui/ModalHost.h"
#include "wheel/WheelOverlayController.h"

std::shared_ptr<ModalScriptRunUi> ModalScriptRunUi::shared()
{
    static auto ui = std::make_shared<ModalScriptRunUi>(
        []() -> DesktopLauncher & { return Platform::shared().launcher(); });
    return ui;
}

ModalScriptRunUi::ModalScriptRunUi(std::function<DesktopLauncher &()> launcher)
    : m_launcher(std::move(launcher))
{
}

ModalScriptRunUi::~ModalScriptRunUi() = default;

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
    // An empty function, the constructor's default, cannot be called: the link is then ignored.
    if (!m_launcher)
        return;
    DesktopLauncher &launcher = m_launcher();
    // Connected once, on the first link; a connection per link would handle each failure several
    // times. Destroying m_context with this object cuts the connection, so the lambda cannot run
    // on a dead object.
    if (!m_context) {
        m_context = std::make_unique<QObject>();
        QObject::connect(&launcher, &DesktopLauncher::openFailed, m_context.get(),
                         [this](const QString &target, const QString &message) {
                             // Only an address noted by openLink is reported; remove() returns
                             // false for any other target.
                             if (m_pendingLinks.remove(target))
                                 showLinkFailure(message);
                         });
    }
    // A settings address that no handler on this desktop opens: the desktop says so
    // itself, at once or when its opener has ended.
    const PlatformResult result = launcher.openUrl(address);
    if (!result.ok()) {
        showLinkFailure(result.message());
        return;
    }
    // Noted only after openUrl accepted it, so a refusal already shown above leaves no entry.
    m_pendingLinks.insert(address);
}

void ModalScriptRunUi::showLinkFailure(const QString &message)
{
    runAlert(runResultAlertSpec(QString(), linkFailurePrefix() + message, false));
}

void ModalScriptRunUi::hideWheelImmediately()
{
    WheelOverlayController::shared().hideImmediately();
}
