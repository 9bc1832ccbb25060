#pragma once
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimeZone>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class NetworkClient;
class QSettings;
class QTimer;

// Anonymous daily usage statistics: per day how often each kind of action was started
// from the wheel, and the one-time milestones of the installation. Days are kept in the
// user defaults (36 at most) and every kept day is reported again at each upload with
// the same daily id; milestones are forgotten only once a report that carried them
// succeeded. Every call returns at once and never fails; uploads that fail are dropped
// quietly and the counts stay for the next one.
class UsageAnalytics : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isEnabled READ isEnabled WRITE setEnabled NOTIFY isEnabledChanged)

public:
    enum class Milestone { AppFirstOpen, ManualCompleted, AccessibilityGranted, PresetImported };
    static QString rawValue(Milestone milestone);

    struct PendingMilestone
    {
        QString eventID;   // upper-case UUID text, 36 characters
        QString name;
        bool operator==(const PendingMilestone &) const = default;
    };

    struct DailyRecord
    {
        QMap<QString, qint64> actionCounts;
        bool hasImportedPreset = false;
        QList<PendingMilestone> milestones;

        QJsonObject toJson() const;
        // Every key is required; none when one is missing or of the wrong type.
        static std::optional<DailyRecord> fromJson(const QJsonObject &object);
    };

    // Collaborators; the defaults are the real ones.
    struct Environment
    {
        std::function<QDateTime()> now;
        std::function<bool()> hasAppProfile;             // any application profile exists
        std::function<std::optional<QUrl>()> baseURL;    // resolved before every report
        int flushDelayMs = 30000;
    };

    static UsageAnalytics &shared();
    UsageAnalytics(QSettings &defaults, NetworkClient &network, Environment environment,
                   QObject *parent = nullptr);
    ~UsageAnalytics() override;

    bool isEnabled() const { return m_isEnabled; }
    void setEnabled(bool enabled);

    void recordMilestone(Milestone milestone);
    // Adds one to today's counter ("shortcut", "text", "open_app", "mac_shortcut",
    // "shell_script"); nothing while statistics are off.
    void incrementCount(const QString &counterName);
    // An upload flushDelayMs later, unless one is pending.
    void scheduleFlush();
    bool isFlushScheduled() const { return m_scheduledFlush != nullptr; }

    // Uploads the kept days now (oldest first), stopping at the first failure. One upload
    // runs at a time: asked while one runs, the next starts when that one has ended, so
    // a day and its milestones are never in flight twice.
    void flush();
    bool isUploading() const { return m_uploading; }

    const QMap<QString, DailyRecord> &records() const { return m_records; }
    QSet<QString> seenMilestones() const { return m_seenMilestones; }

    QString dayKey(const QDateTime &date) const;
    QString makeDailyID(const QString &dayKey);
    static QTimeZone calendarTimeZone();
    static QString sha256HexString(const QByteArray &bytes);

    // The report of one day as it is posted.
    QJsonObject reportPayload(const DailyRecord &record, const QString &dayKey);

    static constexpr const char *EnabledKey = "kestavon.analytics.enabled";
    static constexpr const char *DailyRecordsKey = "kestavon.analytics.dailyRecords";
    static constexpr const char *SeenMilestonesKey = "kestavon.analytics.seenMilestones";
    static constexpr const char *InstallationIDKey = "kestavon.analytics.installationID";
    static constexpr const char *HasImportedPresetKey = "kestavon.analytics.hasImportedPreset";

signals:
    void isEnabledChanged();
    // An upload ended (all days sent, or stopped at a failure or a switch-off).
    void flushFinished(bool completed);

private:
    struct FlushRun;
    void enabledDidChange();
    void saveRecords();
    void pruneRecords();
    void sendNext(const std::shared_ptr<FlushRun> &run);
    void finishRun(bool completed);
    bool flushMayGoOn(const FlushRun &run) const;
    QString today() const;

    QSettings &m_defaults;
    Environment m_env;
    NetworkClient &m_network;
    bool m_uploading = false;
    bool m_flushDueAfterUpload = false;
    bool m_isEnabled = true;
    QMap<QString, DailyRecord> m_records;
    QSet<QString> m_seenMilestones;
    QTimer *m_scheduledFlush = nullptr;
    int m_collectionGeneration = 0;
};
