/*
 * Runs one update check at a time: checkForUpdates closes the notice interface and waits,
 * startCheck asks the service and turns the answer into an Outcome, and finish publishes and
 * presents it. m_checking is set before the wait and cleared in finish, so both the wait and the
 * request count as one check. The version choice is made by newestApplicableUpdate, and the
 * browser is opened only after the presenting hook returns true.
 */
#include "online/AppUpdateController.h"

#include <QPointer>
#include <QTimer>

QString AppUpdateController::Outcome::statusText() const
{
    switch (kind) {
    case Kind::UpToDate:
        return QStringLiteral("已是最新版本（v%1）").arg(running.shortVersion);
    case Kind::UpdateAvailable: {
        QString text = QStringLiteral("发现新版本 v%1").arg(update ? update->targetVersion : QString());
        // A notice may announce only a higher build and carry no version, and then the text names
        // no number.
        if (update && update->targetVersion.isEmpty())
            text = QStringLiteral("发现新版本");
        return text;
    }
    case Kind::Failed:
        return QStringLiteral("检查更新失败：%1").arg(errorDescription);
    }
    return {};
}

std::optional<QUrl> AppUpdateController::Outcome::downloadPage() const
{
    // The url is looked at only for an available update, so the other two endings offer no page.
    if (kind != Kind::UpdateAvailable || !update || !update->downloadUrl)
        return std::nullopt;
    const QUrl url = *update->downloadUrl;
    const QString scheme = url.scheme().toLower();
    // Only a web page: an address of any other scheme could start a program or open a
    // local file, which a notice from the network must never do.
    if ((scheme != QLatin1String("https") && scheme != QLatin1String("http")) || url.host().isEmpty())
        return std::nullopt;
    return url;
}

AppUpdateController::AppUpdateController(InAppNoticeAPIClient api, Hooks hooks, QObject *parent)
    : QObject(parent)
    , m_api(std::move(api))
    , m_hooks(std::move(hooks))
{
}

AppUpdateController::~AppUpdateController() = default;

AppVersionInfo AppUpdateController::runningVersion() const
{
    // The hook lets the owner supply the version; without one the bundle's own is used.
    return m_hooks.runningVersion ? m_hooks.runningVersion() : appVersionInfo();
}

void AppUpdateController::setStatusMessage(std::optional<QString> text)
{
    // Setting the same text again emits nothing, so listeners hear only real changes.
    if (m_statusMessage == text)
        return;
    m_statusMessage = std::move(text);
    emit statusMessageChanged();
}

void AppUpdateController::checkForUpdates()
{
    // These steps come before the m_checking test, so a second request during a check still closes
    // the notice interface, then returns without starting another request.
    setStatusMessage(QString::fromUtf8(CheckingMessage));
    if (m_hooks.dismissNoticeInterface)
        m_hooks.dismissNoticeInterface();
    if (m_checking)
        return;
    // Set before the delay rather than in startCheck; otherwise two quick clicks would start two
    // checks.
    m_checking = true;
    QPointer<AppUpdateController> self(this);
    QTimer::singleShot(m_hooks.delayMs, this, [self] {
        if (self)
            self->startCheck();
    });
}

void AppUpdateController::startCheck()
{
    if (m_hooks.activateApplication)
        m_hooks.activateApplication();
    m_api.fetchHistory(this, [this](InAppNoticeAPIClient::HistoryResult result) {
        Outcome outcome;
        // Read once when the answer arrives, so the comparison and the status text use the same
        // version.
        outcome.running = runningVersion();
        if (!result.ok()) {
            outcome.kind = Outcome::Kind::Failed;
            outcome.errorDescription = result.error().description();
        } else if (auto update = newestApplicableUpdate(result.value().notices, outcome.running)) {
            outcome.kind = Outcome::Kind::UpdateAvailable;
            outcome.update = update;
        } else {
            outcome.kind = Outcome::Kind::UpToDate;
        }
        finish(std::move(outcome));
    });
}

void AppUpdateController::finish(Outcome outcome)
{
    // Cleared, and the outcome stored, before the signals go out: a slot that runs on them sees
    // the finished state and can start a new check.
    m_checking = false;
    m_lastOutcome = outcome;
    setStatusMessage(outcome.statusText());
    emit checkFinished();
    if (!m_hooks.presentOutcome)
        return;
    // The outcome runs its own modal loop; start it from the event loop, not from
    // inside the network reply that delivered the answer.
    QPointer<AppUpdateController> self(this);
    // The lambda holds its own copy of the outcome, so a later check that replaces m_lastOutcome
    // does not change what is shown.
    QTimer::singleShot(0, this, [self, outcome] {
        if (!self)
            return;
        const bool wantsDownload = self->m_hooks.presentOutcome(outcome);
        const auto page = outcome.downloadPage();
        // Opening needs the user's consent, an address that passed downloadPage() and a hook to
        // open it; if one is missing, nothing happens.
        if (wantsDownload && page && self->m_hooks.openURL)
            self->m_hooks.openURL(*page);
    });
}

std::optional<InAppNotice> AppUpdateController::newestApplicableUpdate(const QList<InAppNotice> &notices,
                                                                       const AppVersionInfo &running)
{
    std::optional<InAppNotice> best;
    for (const InAppNotice &n : notices) {
        if (!n.isUpdate() || !n.isPublished)
            continue;
        // Drops notices for the running version or an older one before they can compete.
        if (!isVersionNewer(running.shortVersion, running.build, n.targetVersion, n.targetBuild))
            continue;
        // The comparison is strict, so of two notices with equal version and build the earlier in
        // the list stays. Running 1.2 with notices for 1.4 and 1.3 gives 1.4, in whichever order
        // they come.
        if (!best || isVersionNewer(best->targetVersion, best->targetBuild, n.targetVersion, n.targetBuild))
            best = n;
    }
    return best;
}
