#include "app/NoticesWiring.h"

#include <QDesktopServices>
#include <QPointer>

#include "app/ActivationPolicy.h"
#include "app/ModalHost.h"
#include "app/SettingsWindowController.h"
#include "app/UserDefaults.h"
#include "online/AppUpdateController.h"
#include "online/InAppNoticeAPIClient.h"
#include "online/InAppNoticeBellButton.h"
#include "online/InAppNoticePromptModifier.h"
#include "online/InAppNoticeStore.h"
#include "online/InAppNoticeWindowController.h"
#include "online/NetworkClient.h"

InAppNoticeStore &InAppNoticeStore::shared()
{
    static InAppNoticeStore *instance = new InAppNoticeStore(
        UserDefaults::standard(),
        InAppNoticeAPIClient::makeDefault(UserDefaults::standard(), NetworkClient::shared()));
    return *instance;
}

namespace {

QString versionText(const QString &version, const QString &build)
{
    QString text = version.isEmpty() ? QStringLiteral("未知版本") : QStringLiteral("v") + version;
    if (!build.isEmpty())
        text += QStringLiteral("（build %1）").arg(build);
    return text;
}

// The outcome as an alert of the modal host; true when the user chose the download page.
bool presentOutcome(const AppUpdateController::Outcome &outcome)
{
    using Kind = AppUpdateController::Outcome::Kind;
    const auto page = outcome.downloadPage();
    const int response = runModalAlert([&](ModalAlert &alert) {
        const QString running = versionText(outcome.running.shortVersion, outcome.running.build);
        switch (outcome.kind) {
        case Kind::UpdateAvailable:
            alert.style = ModalAlert::Style::Informational;
            alert.messageText = QStringLiteral("发现新版本");
            alert.informativeText = QStringLiteral("新版本 %1 已发布，当前版本为 %2。")
                                        .arg(versionText(outcome.update->targetVersion,
                                                         outcome.update->targetBuild),
                                             running);
            if (page) {
                alert.addButton(QStringLiteral("前往下载"));
                alert.addButton(QStringLiteral("稍后"));
            }
            break;
        case Kind::UpToDate:
            alert.style = ModalAlert::Style::Informational;
            alert.messageText = QStringLiteral("已是最新版本");
            alert.informativeText = QStringLiteral("当前版本为 %1。").arg(running);
            break;
        case Kind::Failed:
            alert.style = ModalAlert::Style::Warning;
            alert.messageText = QStringLiteral("检查更新失败");
            alert.informativeText = outcome.errorDescription;
            break;
        }
    });
    return page && response == ModalAlert::FirstButtonReturn;
}

} // namespace

AppUpdateController &AppUpdateController::shared()
{
    static AppUpdateController *instance = [] {
        Hooks hooks;
        hooks.dismissNoticeInterface = [] {
            InAppNoticeStore::shared().clearPresentedNotice();
            if (InAppNoticeWindowController *controller = InAppNoticeWindowController::existing())
                controller->close();
        };
        hooks.activateApplication = [] { ActivationPolicy::shared().activateApplication(); };
        hooks.presentOutcome = presentOutcome;
        hooks.openURL = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
        return new AppUpdateController(
            InAppNoticeAPIClient::makeDefault(UserDefaults::standard(), NetworkClient::shared()), hooks);
    }();
    return *instance;
}

InAppNoticeWindowController &InAppNoticeWindowController::shared()
{
    static InAppNoticeWindowController *instance = [] {
        auto *controller = new InAppNoticeWindowController(InAppNoticeStore::shared(), AppUpdateController::shared());
        adoptAsShared(controller);
        return controller;
    }();
    return *instance;
}

namespace NoticesWiring {

void addNoticeSteps(AppDelegate::Steps &steps)
{
    steps.loadLatestNotice = [] {
        InAppNoticeStore &store = InAppNoticeStore::shared();
        // The pop-up is set up only when there is something to pop up, so a launch
        // without a notice builds no sheet.
        QObject::connect(&store, &InAppNoticeStore::presentedNoticeChanged, &store, [&store] {
            if (store.presentedNotice())
                installPromptOverSettingsWindow();
        });
        store.loadLatest();
    };
}

void installPromptOverSettingsWindow()
{
    static QPointer<InAppNoticePromptModifier> modifier;
    if (modifier)
        return;
    QWidget *host = SettingsWindowController::shared().window();
    if (!host)
        return;
    modifier = new InAppNoticePromptModifier(InAppNoticeStore::shared(), AppUpdateController::shared(), host, host);
}

void showNotices()
{
    InAppNoticeWindowController::shared().show();
}

QWidget *makeBellButton(QWidget *parent)
{
    return new InAppNoticeBellButton(InAppNoticeStore::shared(), &showNotices, parent);
}

} // namespace NoticesWiring
