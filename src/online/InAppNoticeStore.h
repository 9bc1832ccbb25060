#pragma once
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

#include "online/AppVersion.h"
#include "online/InAppNotice.h"
#include "online/InAppNoticeAPIClient.h"

class QSettings;

// The notices the user interface shows: the latest notice fetched once at launch (and
// whether it pops up over the settings window), the history the notice window loads, and
// the two lists that make the pop-up decisions stick across launches, acknowledged ids
// ("kestavon.notices.acknowledgedIDs") and ignored update versions
// ("kestavon.notices.ignoredUpdateKeys"). Lives on the GUI thread; loads never block it.
class InAppNoticeStore : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *AcknowledgedIDsKey = "kestavon.notices.acknowledgedIDs";
    static constexpr const char *IgnoredUpdateKeysKey = "kestavon.notices.ignoredUpdateKeys";
    // The most notices the history keeps, the first ones in the service's order (the
    // newest): each becomes a row of the notice window.
    static constexpr int MaxKeptNotices = 200;

    // The running version; appVersionInfo() in the program.
    using VersionSource = std::function<AppVersionInfo()>;

    static InAppNoticeStore &shared();
    InAppNoticeStore(QSettings &defaults, InAppNoticeAPIClient api, VersionSource version = {},
                     QObject *parent = nullptr);
    ~InAppNoticeStore() override;

    std::optional<InAppNotice> latestNotice() const { return m_latestNotice; }
    QList<InAppNotice> notices() const { return m_notices; }
    std::optional<InAppNotice> presentedNotice() const { return m_presentedNotice; }
    // True while any load runs: when loads overlap it holds until the last one ends.
    bool isLoading() const { return m_activeLoads > 0; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    const InAppNoticeAPIClient &api() const { return m_api; }

    // Fetch the latest notice / the history; never fail (a failure becomes the error
    // message). done, when given, runs once the load has ended.
    void loadLatest(std::function<void()> done = {});
    void loadHistory(std::function<void()> done = {});

    // The pop-up rule for a notice and the running version and build.
    bool shouldPresent(const InAppNotice &notice, const QString &version, const QString &build) const;
    // An update notice whose target is newer than the running program.
    bool canUpdate(const InAppNotice &notice) const;
    // Records the id as acknowledged; closes the pop-up when it shows this notice.
    void acknowledge(const InAppNotice &notice);
    // Records the update key as ignored; closes the pop-up when it shows this notice.
    void ignoreUpdate(const InAppNotice &notice);
    // Closes the pop-up without recording anything.
    void clearPresentedNotice();
    // The loaded history without the acknowledged notices, in the service's order.
    QList<InAppNotice> unreadNotices() const;

    QSet<QString> acknowledgedIDs() const;
    QSet<QString> ignoredUpdateKeys() const;

signals:
    void latestNoticeChanged();
    void noticesChanged();
    void presentedNoticeChanged();
    void isLoadingChanged();
    void errorMessageChanged();
    // An id was recorded as acknowledged (the unread count may have dropped).
    void acknowledgedIDsChanged();

private:
    void beginLoad();
    void endLoad(const std::optional<InAppNoticeAPIError> &error);
    void setPresentedNotice(std::optional<InAppNotice> notice);
    QSet<QString> readList(const char *key) const;
    void addToList(const char *key, const QString &element);
    AppVersionInfo runningVersion() const;

    QSettings &m_defaults;
    InAppNoticeAPIClient m_api;
    VersionSource m_version;
    std::optional<InAppNotice> m_latestNotice;
    QList<InAppNotice> m_notices;
    std::optional<InAppNotice> m_presentedNotice;
    int m_activeLoads = 0;
    std::optional<QString> m_errorMessage;
};
