#pragma once
// The program's ScriptRunUi: alerts and the folder chooser through the modal host, settings
// links through the desktop's handler, and the wheel hidden through the overlay.
#include "actions/ScriptRunUi.h"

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
};
