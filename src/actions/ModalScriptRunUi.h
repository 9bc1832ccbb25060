#pragma once
// The program's ScriptRunUi: alerts and the folder chooser through the modal host, settings
// links through the desktop's handler, and the wheel hidden through the overlay.
#include "actions/ScriptRunUi.h"

#include <functional>
#include <memory>

class ModalScriptRunUi : public ScriptRunUi
{
public:
    static std::shared_ptr<ModalScriptRunUi> shared();

    int runAlert(const ScriptAlertSpec &alert) override;
    std::optional<QString> chooseFolder(const QString &title, const QString &message,
                                        const QString &startFolder) override;
    void openLink(const QString &address) override;
    void hideWheelImmediately() override;

    // How the wheel is taken off the screen when something other than the shared wheel
    // overlay should do it (tests, another host); by default the shared overlay hides.
    static void setHideWheel(std::function<void()> hide);
};
