/*
 * Runs a sampler on a timer while clients hold the service, and turns its figures into display
 * texts and gauge shares. The first acquire() resets the sampler, measures and starts the timer;
 * each timeout measures again and emits tickChanged, on which views reread the figures. Each
 * acquire() needs a matching release(), or the timer keeps running. The static text functions work
 * on the sampler they are given and need no running service.
 */
#include "actions/SystemMonitorService.h"

#include <QTimer>

SystemMonitorService &SystemMonitorService::shared()
{
    // The instance is never deleted, so its destructor does not run at process exit.
    static SystemMonitorService *instance = new SystemMonitorService();
    return *instance;
}

SystemMonitorService::SystemMonitorService(SystemMonitorSampler sampler, int intervalMs, QObject *parent)
    : QObject(parent)
    , m_sampler(std::move(sampler))
    , m_intervalMs(intervalMs)
    , m_tick(QDateTime::currentDateTime())
{
}

// Defined here because the header only forward-declares QTimer, and destroying the unique_ptr
// needs the complete type.
SystemMonitorService::~SystemMonitorService() = default;

void SystemMonitorService::acquire()
{
    const bool wasIdle = m_clientCount == 0;
    ++m_clientCount;
    // Listeners hear of the first client before the reset and the first measurement, so they still
    // see the old figures.
    Q_EMIT clientCountChanged();
    if (!wasIdle)
        return;
    // Old baselines would spread the first rates over the whole idle time. After the reset,
    // processor load and the speeds read 0 until the second measurement.
    m_sampler.reset();
    sampleAndPublish();
    m_timer = std::make_unique<QTimer>();
    m_timer->setInterval(m_intervalMs);
    connect(m_timer.get(), &QTimer::timeout, this, &SystemMonitorService::sampleAndPublish);
    m_timer->start();
}

void SystemMonitorService::release()
{
    const int before = m_clientCount;
    // Also covers a surplus call at 0: the count stays 0 and no signal goes out.
    if (m_clientCount <= 1) {
        m_clientCount = 0;
        m_timer.reset();
    } else {
        --m_clientCount;
    }
    if (m_clientCount != before)
        Q_EMIT clientCountChanged();
}

void SystemMonitorService::sampleAndPublish()
{
    m_sampler.sample();
    // Set after measuring, so whoever reacts to the new tick reads figures that belong to it.
    m_tick = QDateTime::currentDateTime();
    Q_EMIT tickChanged();
}

QString SystemMonitorService::powerText(double watts)
{
    // The choice is made before rounding, so 9.96 shows as "10.0W" while 10 shows as "10W".
    return watts >= 10 ? QString::asprintf("%.0fW", watts) : QString::asprintf("%.1fW", watts);
}

QString SystemMonitorService::valueText(MonitorMetric metric, const SystemMonitorSampler &sampler)
{
    auto percent = [](double fraction) { return QString::asprintf("%.0f%%", fraction * 100); };
    switch (metric) {
    case MonitorMetric::cpuUsage:
        return percent(sampler.cpuUsage);
    case MonitorMetric::memoryUsage:
        return percent(sampler.memoryUsage);
    case MonitorMetric::diskSpace:
        return percent(sampler.diskSpaceUsage);
    case MonitorMetric::swapUsage:
        return percent(sampler.swapUsage);
    case MonitorMetric::cpuTemperature:
        return sampler.cpuTemperature ? QString::asprintf("%.0f°", *sampler.cpuTemperature)
                                        : QStringLiteral("--°");
    case MonitorMetric::thermalState:
        // Every branch of this inner switch returns, so control cannot fall into the next metric.
        // A new branch must return as well.
        switch (sampler.thermalState) {
        case SystemMonitorSampler::thermalNominal:
            return QStringLiteral("正常");
        case SystemMonitorSampler::thermalFair:
            return QStringLiteral("偏热");
        case SystemMonitorSampler::thermalSerious:
            return QStringLiteral("严重");
        case SystemMonitorSampler::thermalCritical:
            return QStringLiteral("危险");
        // Covers thermalUnknown and any number without a name.
        default:
            return QStringLiteral("未知");
        }
    case MonitorMetric::systemPower:
        return sampler.systemPowerWatts ? powerText(*sampler.systemPowerWatts) : QStringLiteral("--W");
    // The sector view sets these two-line values itself; the texts are the same.
    case MonitorMetric::networkTraffic:
        return SystemMonitorSampler::formatRate(QStringLiteral("↓"), sampler.downloadSpeed) + QLatin1Char('\n')
            + SystemMonitorSampler::formatRate(QStringLiteral("↑"), sampler.uploadSpeed);
    case MonitorMetric::diskIO:
        return SystemMonitorSampler::formatRate(QStringLiteral("↓"), sampler.diskReadSpeed) + QLatin1Char('\n')
            + SystemMonitorSampler::formatRate(QStringLiteral("↑"), sampler.diskWriteSpeed);
    case MonitorMetric::batteryLevel:
        return batteryLevelText(sampler);
    }
    // A metric without a case above gets an empty text.
    return QString();
}

double SystemMonitorService::gaugeFraction(MonitorMetric metric, const SystemMonitorSampler &sampler)
{
    switch (metric) {
    case MonitorMetric::cpuUsage:
        return sampler.cpuUsage;
    case MonitorMetric::memoryUsage:
        return sampler.memoryUsage;
    case MonitorMetric::diskSpace:
        return sampler.diskSpaceUsage;
    case MonitorMetric::swapUsage:
        return sampler.swapUsage;
    // Metrics that are not a share of a whole leave the ring empty.
    default:
        return 0;
    }
}

QString SystemMonitorService::batteryLevelText(const SystemMonitorSampler &sampler)
{
    return sampler.batteryLevel ? QString::asprintf("%.0f%%", *sampler.batteryLevel * 100) : QStringLiteral("--");
}

std::optional<QString> SystemMonitorService::chargingPowerText(const SystemMonitorSampler &sampler)
{
    // The sampler already leaves out powers below its minimum, so a trickle charge gives no text
    // here.
    if (sampler.batteryLevel && sampler.batteryIsCharging && sampler.batteryChargingPowerWatts)
        return powerText(*sampler.batteryChargingPowerWatts);
    return std::nullopt;
}
