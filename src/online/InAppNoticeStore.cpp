/*
 * Loads notices, decides whether the latest one pops up, and remembers the user's answers in the
 * settings. Both loads run between beginLoad() and endLoad(), which share a counter and the error
 * message. A fetched latest notice passes through shouldPresent() to setPresentedNotice(), the one
 * place that changes the pop-up's notice and signals it. acknowledge() and ignoreUpdate() write to
 * two separate lists, which later decisions read back from the settings, as no copy is kept in
 * memory.
 */
#include "online/InAppNoticeStore.h"

#include <QSettings>
#include <QStringList>


InAppNoticeStore::InAppNoticeStore(QSettings &defaults, InAppNoticeAPIClient api, VersionSource version,
                                   QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_api(std::move(api))
    , m_version(std::move(version))
{
}

InAppNoticeStore::~InAppNoticeStore() = default;

// Calling an empty source would throw, so appVersionInfo() stands in for it.
AppVersionInfo InAppNoticeStore::runningVersion() const
{
    return m_version ? m_version() : appVersionInfo();
}

// Only the step from 0 to 1 loads signals, so an overlapping second load stays silent. A new load
// also clears the error of an earlier one.
void InAppNoticeStore::beginLoad()
{
    const bool wasLoading = isLoading();
    ++m_activeLoads;
    if (!wasLoading)
        emit isLoadingChanged();
    if (m_errorMessage) {
        m_errorMessage.reset();
        emit errorMessageChanged();
    }
}

// Called after a result is stored, and sets the error before the count drops: a listener to
// isLoadingChanged finds both already in place.
void InAppNoticeStore::endLoad(const std::optional<InAppNoticeAPIError> &error)
{
    if (error) {
        m_errorMessage = error->description();
        emit errorMessageChanged();
    }
    --m_activeLoads;
    if (!isLoading())
        emit isLoadingChanged();
}

void InAppNoticeStore::loadLatest(std::function<void()> done)
{
    beginLoad();
    m_api.fetchLatest(this, [this, done](InAppNoticeAPIClient::LatestResult result) {
        if (!result.ok()) {
            endLoad(result.error());
        } else {
            const std::optional<InAppNotice> notice = result.value().notice;
            const bool changed = m_latestNotice != notice;
            m_latestNotice = notice;
            if (changed)
                emit latestNoticeChanged();
            // No notice, or one that should not pop up, leaves a pop-up that is already open as it
            // is.
            if (notice) {
                const AppVersionInfo running = runningVersion();
                if (shouldPresent(*notice, running.shortVersion, running.build))
                    setPresentedNotice(notice);
            }
            endLoad(std::nullopt);
        }
        if (done)
            done();
    });
}

void InAppNoticeStore::loadHistory(std::function<void()> done)
{
    beginLoad();
    m_api.fetchHistory(this, [this, done](InAppNoticeAPIClient::HistoryResult result) {
        if (!result.ok()) {
            endLoad(result.error());
        } else {
            // A failed load keeps the earlier history. Of 250 notices the first 200 stay; of 30,
            // all do.
            m_notices = result.value().notices.mid(0, MaxKeptNotices);
            emit noticesChanged();
            endLoad(std::nullopt);
        }
        if (done)
            done();
    });
}

bool InAppNoticeStore::shouldPresent(const InAppNotice &notice, const QString &version,
                                     const QString &build) const
{
    if (!notice.isPublished || !notice.shouldPopup)
        return false;
    // Updates consult only the ignored keys, and other notices only the acknowledged ids:
    // acknowledging an update does not stop it from popping up at a later load.
    if (notice.isUpdate()) {
        if (!isVersionNewer(version, build, notice.targetVersion, notice.targetBuild))
            return false;
        return !ignoredUpdateKeys().contains(notice.updateKey());
    }
    return !acknowledgedIDs().contains(notice.id);
}

bool InAppNoticeStore::canUpdate(const InAppNotice &notice) const
{
    if (!notice.isUpdate())
        return false;
    const AppVersionInfo running = runningVersion();
    return isVersionNewer(running.shortVersion, running.build, notice.targetVersion, notice.targetBuild);
}

void InAppNoticeStore::acknowledge(const InAppNotice &notice)
{
    addToList(AcknowledgedIDsKey, notice.id);
    emit acknowledgedIDsChanged();
    // Matched by id alone, so a copy whose other fields differ still closes the pop-up.
    if (m_presentedNotice && m_presentedNotice->id == notice.id)
        setPresentedNotice(std::nullopt);
}

void InAppNoticeStore::ignoreUpdate(const InAppNotice &notice)
{
    addToList(IgnoredUpdateKeysKey, notice.updateKey());
    if (m_presentedNotice && m_presentedNotice->id == notice.id)
        setPresentedNotice(std::nullopt);
}

// Since nothing is recorded, the next loadLatest() can present the same notice again.
void InAppNoticeStore::clearPresentedNotice()
{
    setPresentedNotice(std::nullopt);
}

void InAppNoticeStore::setPresentedNotice(std::optional<InAppNotice> notice)
{
    if (m_presentedNotice == notice)
        return;
    m_presentedNotice = std::move(notice);
    emit presentedNoticeChanged();
}

QList<InAppNotice> InAppNoticeStore::unreadNotices() const
{
    const QSet<QString> acknowledged = acknowledgedIDs();
    QList<InAppNotice> unread;
    for (const InAppNotice &n : m_notices)
        if (!acknowledged.contains(n.id))
            unread.append(n);
    return unread;
}

QSet<QString> InAppNoticeStore::acknowledgedIDs() const
{
    return readList(AcknowledgedIDsKey);
}

QSet<QString> InAppNoticeStore::ignoredUpdateKeys() const
{
    return readList(IgnoredUpdateKeysKey);
}

QSet<QString> InAppNoticeStore::readList(const char *key) const
{
    // A list of texts; anything else reads as empty (and is replaced by the next write).
    // The settings file gives back a one-element list as a single text.
    const QVariant v = m_defaults.value(QString::fromLatin1(key));
    QStringList list;
    if (v.typeId() == QMetaType::QStringList) {
        list = v.toStringList();
    } else if (v.typeId() == QMetaType::QString) {
        list = QStringList{v.toString()};
    } else if (v.typeId() == QMetaType::QVariantList) {
        for (const QVariant &item : v.toList()) {
            // One item of another type discards the whole list, not just that item.
            if (item.typeId() != QMetaType::QString)
                return {};
            list.append(item.toString());
        }
    }
    return QSet<QString>(list.begin(), list.end());
}

// Reads the stored list, adds to it and writes it back whole; an element already there is not
// stored twice.
void InAppNoticeStore::addToList(const char *key, const QString &element)
{
    QSet<QString> set = readList(key);
    set.insert(element);
    QStringList list(set.begin(), set.end());
    // A set has no fixed order; sorting gives the same elements the same stored list each time.
    list.sort();
    m_defaults.setValue(QString::fromLatin1(key), list);
    m_defaults.sync();
}
