/*
 * Builds the shared notice store, update controller and notice window on first use and connects
 * them to the settings window. A loaded notice travels from the store's presentedNoticeChanged
 * signal to the prompt over that window, while the bell and the window's notices action both lead
 * to showNotices. The outcome of an update check is shown by presentOutcome, whose answer says
 * whether the user wants the download page. The store is shared by the bell, the prompt and the
 * notice window, so they work on the same notices.
 */
#include "app/NoticesWiring.h"

#include <QDesktopServices>
#include <QPainter>
#include <QPointer>

#include "ui/ActivationPolicy.h"
#include "ui/ModalHost.h"
#include "app/SettingsWindowController.h"
#include "model/UserDefaults.h"
#include "online/AppUpdateController.h"
#include "online/InAppNoticeAPIClient.h"
#include "online/InAppNoticeBellButton.h"
#include "online/InAppNoticePromptModifier.h"
#include "online/InAppNoticeStore.h"
#include "online/InAppNoticeWindowController.h"
#include "online/NetworkClient.h"
#include "settings/SettingsButtonPainter.h"
#include "ui/FocusRing.h"
#include "settings/SettingsDesign.h"
#include "settings/SettingsSymbol.h"
#include "settings/SettingsWindowView.h"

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
    // Version "1.2" with build "34" gives "v1.2（build 34）"; an empty version gives "未知版本" without
    // the "v", and an empty build drops the bracket.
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
            // This kind needs outcome.update to be set: it is dereferenced without a test.
            alert.informativeText = QStringLiteral("新版本 %1 已发布，当前版本为 %2。")
                                        .arg(versionText(outcome.update->targetVersion,
                                                         outcome.update->targetBuild),
                                             running);
            // The download button is added first because the return below compares with
            // FirstButtonReturn. Without a page there is nothing to go to, and neither button is
            // added.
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
    // With no page the answer is false whatever button closed the alert.
    return page && response == ModalAlert::FirstButtonReturn;
}

} // namespace

AppUpdateController &AppUpdateController::shared()
{
    static AppUpdateController *instance = [] {
        Hooks hooks;
        // The hooks look up the other shared objects when they run, not while this instance is
        // built. The notice window's controller needs AppUpdateController::shared() for its own
        // construction, so fetching it here at once would enter this initializer again.
        hooks.dismissNoticeInterface = [] {
            InAppNoticeStore::shared().clearPresentedNotice();
            // existing() rather than shared(), which would build the window's controller only to
            // close it.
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
            // The signal also follows a notice being cleared, and then there is nothing to show.
            if (store.presentedNotice())
                installPromptOverSettingsWindow();
        });
        // Loading starts after the connection is made, so a notice presented during the call is
        // not missed.
        store.loadLatest();
    };
}

void installPromptOverSettingsWindow()
{
    static QPointer<InAppNoticePromptModifier> modifier;
    // QPointer turns null when the modifier is destroyed, so a later call can make a new one.
    if (modifier)
        return;
    QWidget *host = SettingsWindowController::shared().window();
    // Nothing is remembered here, so a call made before the window exists can be repeated later.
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
    auto *bell = new InAppNoticeBellButton(InAppNoticeStore::shared(), &showNotices, parent);
    // The face of the top bar's other icon buttons: 30 by 28 with room for its shadow.
    InAppNoticeBellButton::Face face;
    face.size = QSize(42, 40);
    // Centred on the panel painted below: 12 + 9 = 21 and 11 + 9 = 20, the centre of the 30 by 28
    // panel at (6, 6).
    face.symbolFrame = QRect(12, 11, 18, 18);
    face.paint = [](QPainter &p, const InAppNoticeBellButton &button) {
        const ColorScheme scheme = SettingsDesign::schemeOf(&button);
        const QRectF panel(6, 6, 30, 28);
        // Paired with restore() so that the pressed opacity does not reach what is painted
        // afterwards.
        p.save();
        if (button.isDown())
            p.setOpacity(0.86);
        SettingsButtonPainter::paintFace(p, panel, scheme, button.isDown(), 0.08, 0.06, 5);
        // Half of the 14-pixel symbol is taken off the centre (21, 20), which puts its corner at
        // (14, 13).
        p.drawPixmap(QPointF(panel.center().x() - 7, panel.center().y() - 7),
                     SettingsSymbol::pixmap(QStringLiteral("bell"), 14, SettingsDesign::primary(scheme),
                                            button.devicePixelRatioF()));
        // Like the top bar's other buttons: ringed when the keyboard brought the focus
        // (the bell is the first stop, focused whenever the window opens).
        if (SettingsButtonPainter::showsFocusRing(&button))
            FocusRing::paint(p, panel.adjusted(-2, -2, 2, 2), 10, FocusRing::colour(scheme));
        p.restore();
    };
    bell->setFace(face);
    return bell;
}

void plugIntoSettingsWindow(SettingsWindowView &view)
{
    view.setBellWidget(makeBellButton(nullptr));
    // With the view as context the connection ends when the view is destroyed.
    QObject::connect(&view, &SettingsWindowView::noticesRequested, &view, &showNotices);
    installPromptOverSettingsWindow();
}

} // namespace NoticesWiring
