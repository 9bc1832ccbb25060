#pragma once

#include "actions/SystemMonitorSampler.h"
#include "model/MonitorMetric.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QTimer;

// Measures the system once a second while at least one client (the wheel overlay, the
// wheel editor) holds it, and publishes `tick` after every measurement. Idle, it measures
// nothing and runs no timer. Main thread only.
class SystemMonitorService : public QObject
{
Q_OBJECT
    Q_PROPERTY(QDateTime tick READ tick NOTIFY tickChanged)
    Q_PROPERTY(int clientCount READ clientCount NOTIFY clientCountChanged)

public:
    static constexpr int defaultIntervalMs = 1000;

    // The process-wide service, made on first use, reading the running system.
    static SystemMonitorService &shared();

    explicit SystemMonitorService(SystemMonitorSampler sampler = SystemMonitorSampler(),
                                  int intervalMs = defaultIntervalMs, QObject *parent = nullptr);
    ~SystemMonitorService() override;

    // One more client: the first one resets the figures, measures at once and starts
    // the timer.
    void acquire();
    // One client less (never below 0); the last one stops the timer. The figures stay
    // until the next first acquire.
    void release();

    QDateTime tick() const { return m_tick; }
    int clientCount() const { return m_clientCount; }
    bool isSampling() const { return m_timer != nullptr; }
    const SystemMonitorSampler &sampler() const { return m_sampler; }

    // The one-line value of a metric ("42%", "51°", "偏热", "12W").
    QString valueText(MonitorMetric metric) const { return valueText(metric, m_sampler); }
    // The filled share of the gauge ring of cpuUsage, memoryUsage, diskSpace, swapUsage.
    double gaugeFraction(MonitorMetric metric) const { return gaugeFraction(metric, m_sampler); }
    // "73%" of the battery level, "--" without a battery.
    QString batteryLevelText() const { return batteryLevelText(m_sampler); }
    // The charging power while the battery charges with a known power, else nothing.
    std::optional<QString> chargingPowerText() const { return chargingPowerText(m_sampler); }

    // The same, of any sampler's figures.
    static QString valueText(MonitorMetric metric, const SystemMonitorSampler &sampler);
    static double gaugeFraction(MonitorMetric metric, const SystemMonitorSampler &sampler);
    static QString batteryLevelText(const SystemMonitorSampler &sampler);
    static std::optional<QString> chargingPowerText(const SystemMonitorSampler &sampler);

    // "12W" from 10 W up, "9.5W" below.
    static QString powerText(double watts);

Q_SIGNALS:
    void tickChanged();
    void clientCountChanged();

private:
    void sampleAndPublish();

    SystemMonitorSampler m_sampler;
    int m_intervalMs;
    QDateTime m_tick;
    int m_clientCount = 0;
    std::unique_ptr<QTimer> m_timer;
};
