/*
 * Counts actions and one-time milestones per day, keeps them in QSettings and posts them one day
 * at a time. Recording changes today's record, saves it at once and starts a timer; when it fires,
 * flush() prunes old days, lists the remaining ones and hands them to sendNext(), where each
 * successful reply starts the next day. m_records can change while a reply is awaited, so days are
 * looked up again by key. m_collectionGeneration ties a run to the setting it began under, and
 * each way a run ends leads through finishRun(), which clears m_uploading.
 */
#include "online/UsageAnalytics.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QSettings>
#include <QTimer>
#include <QUuid>

#include <algorithm>

#include "model/UserDefaults.h"
#include "online/AppVersion.h"
#include "model/BundleInfo.h"
#include "online/NetworkClient.h"
#include "online/ServiceBaseURL.h"

// The state of one upload run. The reply handler holds it by shared_ptr, so it lives from one
// day's report to the next.
struct UsageAnalytics::FlushRun
{
    int generation = 0;
    // The days present when the run began; a day added later waits for another run.
    QStringList keys;
    // Moves on only after a successful report or when the day is no longer in m_records.
    int index = 0;
};

// These strings are stored as well as posted: a changed one would no longer match the saved seen
// list, and its milestone would be recorded a second time.
QString UsageAnalytics::rawValue(Milestone milestone)
{
    switch (milestone) {
    case Milestone::AppFirstOpen:
        return QStringLiteral("app_first_open");
    case Milestone::ManualCompleted:
        return QStringLiteral("manual_completed");
    case Milestone::AccessibilityGranted:
        return QStringLiteral("accessibility_granted");
    case Milestone::PresetImported:
        return QStringLiteral("preset_imported");
    }
    return {};
}

// The key names must match those fromJson() reads. They are the stored form, separate from the
// posted one ("eventID" here, "event_id" in reportPayload()).
QJsonObject UsageAnalytics::DailyRecord::toJson() const
{
    QJsonObject counts;
    for (auto it = actionCounts.cbegin(); it != actionCounts.cend(); ++it)
        counts.insert(it.key(), it.value());
    QJsonArray list;
    for (const PendingMilestone &m : milestones)
        list.append(QJsonObject{{QStringLiteral("eventID"), m.eventID},
                                {QStringLiteral("name"), m.name}});
    return QJsonObject{{QStringLiteral("actionCounts"), counts},
                       {QStringLiteral("hasImportedPreset"), hasImportedPreset},
                       {QStringLiteral("milestones"), list}};
}

std::optional<UsageAnalytics::DailyRecord> UsageAnalytics::DailyRecord::fromJson(const QJsonObject &o)
{
    const QJsonValue counts = o.value(QStringLiteral("actionCounts"));
    const QJsonValue imported = o.value(QStringLiteral("hasImportedPreset"));
    const QJsonValue list = o.value(QStringLiteral("milestones"));
    if (!counts.isObject() || !imported.isBool() || !list.isArray())
        return std::nullopt;
    DailyRecord r;
    const QJsonObject countObject = counts.toObject();
    for (auto it = countObject.begin(); it != countObject.end(); ++it) {
        if (!it.value().isDouble())
            return std::nullopt;
        const double v = it.value().toDouble();
        // Only whole numbers pass: 3.0 survives the round trip through qint64, while 3.5 comes
        // back as 3 and makes the record invalid.
        if (v != static_cast<double>(static_cast<qint64>(v)))
            return std::nullopt;
        r.actionCounts.insert(it.key(), static_cast<qint64>(v));
    }
    r.hasImportedPreset = imported.toBool();
    for (const QJsonValue &item : list.toArray()) {
        const QJsonObject m = item.toObject();
        const QJsonValue id = m.value(QStringLiteral("eventID"));
        const QJsonValue name = m.value(QStringLiteral("name"));
        // toObject() gives an empty object for an item of another type, so testing isObject()
        // after the lookups is early enough.
        if (!item.isObject() || !id.isString() || !name.isString())
            return std::nullopt;
        r.milestones.append({id.toString(), name.toString()});
    }
    return r;
}

namespace {
QString freshUUIDText()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}
} // namespace

UsageAnalytics::UsageAnalytics(QSettings &defaults, NetworkClient &network, Environment environment,
                               QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_env(std::move(environment))
    , m_network(network)
{
    // Must be set before pruneRecords() below, which asks for the time.
    if (!m_env.now)
        m_env.now = [] { return QDateTime::currentDateTimeUtc(); };
    // Statistics are on until a stored value says otherwise.
    const QVariant enabled = m_defaults.value(QString::fromLatin1(EnabledKey));
    m_isEnabled = enabled.isValid() ? enabled.toBool() : true;

    const QByteArray data = m_defaults.value(QString::fromLatin1(DailyRecordsKey)).toByteArray();
    const QJsonDocument doc = QJsonDocument::fromJson(data);
    if (doc.isObject()) {
        const QJsonObject all = doc.object();
        bool bad = false;
        // Filled apart from m_records, so a set that fails halfway leaves nothing behind.
        QMap<QString, DailyRecord> loaded;
        for (auto it = all.begin(); it != all.end() && !bad; ++it) {
            const auto rec = it.value().isObject() ? DailyRecord::fromJson(it.value().toObject())
                                                   : std::nullopt;
            if (!rec)
                bad = true;
            else
                loaded.insert(it.key(), *rec);
        }
        if (!bad)
            m_records = loaded;   // one bad record discards them all
    }
    const QStringList seen = m_defaults.value(QString::fromLatin1(SeenMilestonesKey)).toStringList();
    m_seenMilestones = QSet<QString>(seen.begin(), seen.end());
    // Also saves, so the stored records are rewritten at each start, as an empty object when none
    // could be loaded.
    pruneRecords();
}

UsageAnalytics::~UsageAnalytics() = default;

// One fixed zone makes the day change at the same moment wherever the machine is: 17:00 UTC
// already counts for the next day, being 01:00 in Shanghai. The system zone stands in when the
// zone data lacks this one; the choice is made once per process.
QTimeZone UsageAnalytics::calendarTimeZone()
{
    static const QTimeZone zone = [] {
        QTimeZone z(QByteArrayLiteral("Asia/Shanghai"));
        return z.isValid() ? z : QTimeZone::systemTimeZone();
    }();
    return zone;
}

// The zero padding makes text order equal date order, which pruneRecords() and the oldest-first
// upload rely on: "09" sorts before "10", but "9" would sort after it.
QString UsageAnalytics::dayKey(const QDateTime &date) const
{
    const QDate d = date.toTimeZone(calendarTimeZone()).date();
    return QString::asprintf("%04d-%02d-%02d", d.year(), d.month(), d.day());
}

QString UsageAnalytics::today() const
{
    return dayKey(m_env.now());
}

QString UsageAnalytics::sha256HexString(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// The same installation and day give the same hash, so repeated reports of a day carry one id. The
// installation id is created on first need and goes into the payload only through this hash.
QString UsageAnalytics::makeDailyID(const QString &key)
{
    QString installation = m_defaults.value(QString::fromLatin1(InstallationIDKey)).toString();
    if (installation.isEmpty()) {
        installation = freshUUIDText();
        m_defaults.setValue(QString::fromLatin1(InstallationIDKey), installation);
        // Written out before the id is used: if it were lost, days already reported would get new
        // ids.
        m_defaults.sync();
    }
    return sha256HexString((installation + QLatin1Char('|') + key).toUtf8());
}

// enabledDidChange() runs even when the value stays the same, so a repeated setEnabled(true) also
// ends a running upload at its next check and schedules a new one. Slots of isEnabledChanged() run
// before the setting is stored and before the records are cleared.
void UsageAnalytics::setEnabled(bool enabled)
{
    const bool changed = m_isEnabled != enabled;
    m_isEnabled = enabled;
    if (changed)
        emit isEnabledChanged();
    enabledDidChange();
}

void UsageAnalytics::enabledDidChange()
{
    m_defaults.setValue(QString::fromLatin1(EnabledKey), m_isEnabled);
    ++m_collectionGeneration;
    if (m_isEnabled) {
        scheduleFlush();
        return;
    }
    if (m_scheduledFlush) {
        m_scheduledFlush->stop();
        m_scheduledFlush->deleteLater();
        // Must be null again, or scheduleFlush() would take an upload to be pending after the next
        // switch-on.
        m_scheduledFlush = nullptr;
    }
    // Switching off drops the kept days, but the seen milestones stay, so they are not recorded
    // again later.
    m_records.clear();
    saveRecords();
}

void UsageAnalytics::saveRecords()
{
    QJsonObject all;
    for (auto it = m_records.cbegin(); it != m_records.cend(); ++it)
        all.insert(it.key(), it.value().toJson());
    m_defaults.setValue(QString::fromLatin1(DailyRecordsKey),
                        QJsonDocument(all).toJson(QJsonDocument::Compact));
    m_defaults.sync();
}

// The cutoff day itself stays: 35 days back plus today make 36. Saves even when nothing was
// removed.
void UsageAnalytics::pruneRecords()
{
    const QDate todayDate = m_env.now().toTimeZone(calendarTimeZone()).date();
    const QDate cutoff = todayDate.addDays(-35);
    if (cutoff.isValid()) {
        const QString cutoffKey = QString::asprintf("%04d-%02d-%02d", cutoff.year(),
                                                    cutoff.month(), cutoff.day());
        for (auto it = m_records.begin(); it != m_records.end();) {
            if (it.key() < cutoffKey)
                it = m_records.erase(it);
            else
                ++it;
        }
    }
    saveRecords();
}

// While statistics are off a milestone is not marked as seen, so it can still be recorded once
// they are on.
void UsageAnalytics::recordMilestone(Milestone milestone)
{
    const QString raw = rawValue(milestone);
    if (!m_isEnabled || m_seenMilestones.contains(raw))
        return;
    m_seenMilestones.insert(raw);
    QStringList sorted(m_seenMilestones.begin(), m_seenMilestones.end());
    // QSet has no fixed order; sorting keeps the stored list the same for the same set.
    std::sort(sorted.begin(), sorted.end());
    m_defaults.setValue(QString::fromLatin1(SeenMilestonesKey), sorted);

    const QString key = today();
    DailyRecord record = m_records.value(key);
    record.milestones.append({freshUUIDText(), raw});
    if (milestone == Milestone::PresetImported) {
        // Kept apart from the day's record so that it outlives pruning; reportPayload() reads it
        // for other days.
        m_defaults.setValue(QString::fromLatin1(HasImportedPresetKey), true);
        record.hasImportedPreset = true;
    }
    m_records.insert(key, record);
    saveRecords();
    scheduleFlush();
}

void UsageAnalytics::incrementCount(const QString &counterName)
{
    if (!m_isEnabled)
        return;
    const QString key = today();
    DailyRecord record = m_records.value(key);
    // A counter not met before today starts at 0 through operator[].
    record.actionCounts[counterName] += 1;
    m_records.insert(key, record);
    saveRecords();
    scheduleFlush();
}

// A pending timer is not restarted, so steady activity can't put the upload off: with a delay of
// 30 s, actions at 0 s and 20 s both go out at 30 s.
void UsageAnalytics::scheduleFlush()
{
    if (!m_isEnabled || m_scheduledFlush)
        return;
    m_scheduledFlush = new QTimer(this);
    m_scheduledFlush->setSingleShot(true);
    QTimer *timer = m_scheduledFlush;
    connect(timer, &QTimer::timeout, this, [this, timer] {
        if (m_scheduledFlush != timer)
            return;
        // Cleared before flush(), so that events from here on can schedule the next upload.
        m_scheduledFlush = nullptr;
        timer->deleteLater();
        flush();
    });
    timer->start(m_env.flushDelayMs);
}

// The flag alone would miss a quick off and on: a run begun at generation 4 finds 6 afterwards and
// stops, though statistics are on again.
bool UsageAnalytics::flushMayGoOn(const FlushRun &run) const
{
    return m_isEnabled && run.generation == m_collectionGeneration;
}

void UsageAnalytics::flush()
{
    if (!m_isEnabled)
        return;
    if (m_uploading) {
        // However many calls arrive during a run, one further run follows.
        m_flushDueAfterUpload = true;
        return;
    }
    m_uploading = true;
    auto run = std::make_shared<FlushRun>();
    run->generation = m_collectionGeneration;
    pruneRecords();
    run->keys = m_records.keys();   // QMap keys are sorted ascending: oldest first
    sendNext(run);
}

// Counts are the day's totals so far, not the increase since the last report. The profile flag is
// read at sending time, so an older day reports today's state.
QJsonObject UsageAnalytics::reportPayload(const DailyRecord &record, const QString &key)
{
    QJsonObject counts;
    for (auto it = record.actionCounts.cbegin(); it != record.actionCounts.cend(); ++it)
        counts.insert(it.key(), it.value());
    QJsonArray milestones;
    for (const PendingMilestone &m : record.milestones)
        milestones.append(QJsonObject{{QStringLiteral("event_id"), m.eventID},
                                      {QStringLiteral("name"), m.name},
                                      {QStringLiteral("dimension"), QString()}});
    const bool imported = record.hasImportedPreset
        || m_defaults.value(QString::fromLatin1(HasImportedPresetKey)).toBool();
    return QJsonObject{
        {QStringLiteral("day"), key},
        {QStringLiteral("daily_id"), makeDailyID(key)},
        {QStringLiteral("app_version"), appVersionInfo().displayText()},
        {QStringLiteral("action_counts"), counts},
        {QStringLiteral("has_app_profile"), m_env.hasAppProfile ? m_env.hasAppProfile() : false},
        {QStringLiteral("has_imported_preset"), imported},
        {QStringLiteral("milestones"), milestones},
    };
}

void UsageAnalytics::finishRun(bool completed)
{
    // Cleared before the signal, so a slot that calls flush() starts a run instead of being put
    // off.
    m_uploading = false;
    emit flushFinished(completed);
    if (m_flushDueAfterUpload) {
        m_flushDueAfterUpload = false;
        // From the event loop, not from inside the reply that ended this run.
        QMetaObject::invokeMethod(this, &UsageAnalytics::flush, Qt::QueuedConnection);
    }
}

// Posts one day and returns; the reply handler calls it again for the next. A run without any days
// ends as completed and sends nothing.
void UsageAnalytics::sendNext(const std::shared_ptr<FlushRun> &run)
{
    while (true) {
        if (run->index >= run->keys.size()) {
            finishRun(true);
            return;
        }
        if (!flushMayGoOn(*run)) {
            finishRun(false);
            return;
        }
        if (m_records.contains(run->keys.at(run->index)))
            break;
        ++run->index;   // the day has gone meanwhile
    }
    const QString key = run->keys.at(run->index);
    const DailyRecord record = m_records.value(key);
    // Remembers which milestones this report carries. If A and B are sent and C is recorded before
    // the reply, success removes A and B and keeps C.
    QSet<QString> sentIDs;
    for (const PendingMilestone &m : record.milestones)
        sentIDs.insert(m.eventID);

    const QUrl base = (m_env.baseURL ? m_env.baseURL() : std::nullopt).value_or(defaultServiceAPIBaseURL());
    const std::optional<QUrl> endpoint = serviceEndpointURL(base, QStringLiteral("/v1/analytics/app"));
    if (!endpoint) {
        finishRun(false);   // an unusable address is a failed upload: quiet, days kept
        return;
    }
    const QByteArray body = QJsonDocument(reportPayload(record, key)).toJson(QJsonDocument::Compact);
    NetworkReply *reply = m_network.send(NetworkRequest::post(*endpoint, QByteArrayLiteral("application/json"), body, 8000));
    connect(reply, &NetworkReply::finished, this, [this, run, key, sentIDs](const NetworkOutcome &outcome) {
        if (!outcome.succeeded()) {
            finishRun(false);   // dropped quietly; the days wait for the next upload
            return;
        }
        // Checked again because the setting may have changed during the wait. The milestones are
        // then left as they are, even though the report arrived.
        if (!flushMayGoOn(*run)) {
            finishRun(false);
            return;
        }
        auto it = m_records.find(key);
        if (it != m_records.end()) {
            QList<PendingMilestone> kept;
            for (const PendingMilestone &m : std::as_const(it->milestones))
                if (!sentIDs.contains(m.eventID))
                    kept.append(m);
            // Only milestones are removed; the counts stay and are reported again until the day is
            // pruned.
            it->milestones = kept;
            saveRecords();
        }
        ++run->index;
        sendNext(run);
    });
}
