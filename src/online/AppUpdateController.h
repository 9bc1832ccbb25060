#pragma once
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

#include "online/AppVersion.h"
#include "online/InAppNotice.h"
#include "online/InAppNoticeAPIClient.h"

// The check for a newer version, started by the update buttons of the notice pop-up and
// of the notice detail sheet. There is no update framework on this desktop: the check
// asks the notice service for its update notices, finds the newest one, and tells the
// user what it found. It opens the download page only when the user clicks for it, and
// never downloads or runs anything itself. statusMessage reads "正在检查更新..." while a
// check runs and then says how the check ended.
class AppUpdateController : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *CheckingMessage = "正在检查更新...";

    // How a check ended.
    struct Outcome
    {
        enum class Kind { UpToDate, UpdateAvailable, Failed };
        Kind kind = Kind::UpToDate;
        AppVersionInfo running;
        std::optional<InAppNotice> update;   // the newest applicable update notice
        QString errorDescription;            // for Failed
        // The status line for this ending.
        QString statusText() const;
        // The download page that may be offered (https, or http): none otherwise.
        std::optional<QUrl> downloadPage() const;
    };

    // What the check does around the service request; the program's are wired where
    // the controller is made.
    struct Hooks
    {
        // Closes the notice pop-up and the notice window before the check begins.
        std::function<void()> dismissNoticeInterface;
        // Brings the program to the front, ignoring other programs.
        std::function<void()> activateApplication;
        // Shows the outcome to the user; returns true when the user asked to open the
        // download page.
        std::function<bool(const Outcome &)> presentOutcome;
        // Opens an address in the desktop's browser.
        std::function<bool(const QUrl &)> openURL;
        std::function<AppVersionInfo()> runningVersion;
        int delayMs = 250;
    };

    static AppUpdateController &shared();
    AppUpdateController(InAppNoticeAPIClient api, Hooks hooks, QObject *parent = nullptr);
    ~AppUpdateController() override;

    std::optional<QString> statusMessage() const { return m_statusMessage; }
    bool isChecking() const { return m_checking; }
    std::optional<Outcome> lastOutcome() const { return m_lastOutcome; }

    // Dismisses the notice interface, then a quarter of a second later brings the program
    // to the front and asks the service; the outcome is shown when the answer is in. A
    // check asked for while one runs joins it.
    void checkForUpdates();

    // The newest update notice of the list that is published and newer than the running
    // version; none when there is none.
    static std::optional<InAppNotice> newestApplicableUpdate(const QList<InAppNotice> &notices,
                                                             const AppVersionInfo &running);

signals:
    void statusMessageChanged();
    void checkFinished();

private:
    void startCheck();
    void finish(Outcome outcome);
    void setStatusMessage(std::optional<QString> text);
    AppVersionInfo runningVersion() const;

    InAppNoticeAPIClient m_api;
    Hooks m_hooks;
    std::optional<QString> m_statusMessage;
    std::optional<Outcome> m_lastOutcome;
    bool m_checking = false;
};
