#pragma once
// The program's ScriptRunUi: alerts and the folder chooser through the modal host, settings
// links through the desktop's handler, and the wheel hidden through the overlay.
#include "actions/ScriptRunUi.h"

#include <QSet>
#include <QString>

#include <functional>
#include <memory>

class DesktopLauncher;
class QObject;

class ModalScriptRunUi : public ScriptRunUi
{
public:
    static std::shared_ptr<ModalScriptRunUi> shared();

    // launcher: where links open, asked for on the first link (the desktop is reached only
    // when a script needs it).
    explicit ModalScriptRunUi(std::function<DesktopLauncher &()> launcher = {});
    ~ModalScriptRunUi() override;

    int runAlert(const ScriptAlertSpec &alert) override;
    std::optional<QString> chooseFolder(const QString &title, const QString &message,
                                        const QString &startFolder) override;
    // A link the desktop cannot open (no handler, the opener missing or failing) is
    // reported in the run-result alert with the desktop's message.
    void openLink(const QString &address) override;
    void hideWheelImmediately() override;

    static QString linkFailurePrefix() { return QStringLiteral("无法打开链接："); }

private:
    void showLinkFailure(const QString &message);

    std::function<DesktopLauncher &()> m_launcher;
    // Receives the launcher's later failure reports while this object lives.
    std::unique_ptr<QObject> m_context;
    QSet<QString> m_pendingLinks;
};
