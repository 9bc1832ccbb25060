#pragma once
// The live system metrics that a monitor action shows, with their symbols, short
// titles and the fixed ids of their built-in monitor actions.
#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

class ActionItem;

class MonitorMetric
{
public:
    enum Value {
        cpuUsage,
        memoryUsage,
        cpuTemperature,
        thermalState,
        networkTraffic,
        diskIO,
        diskSpace,
        swapUsage,
        batteryLevel,
        systemPower,
    };

    constexpr MonitorMetric(Value v = cpuUsage) : m_value(v) {}
    constexpr operator Value() const { return m_value; }

    QString rawValue() const;
    static std::optional<MonitorMetric> fromRawValue(QStringView raw);
    static const QList<MonitorMetric> &allCases();

    // The metric of a monitor action's content: "networkDownload"/"networkUpload" give
    // networkTraffic, a raw value gives its metric, anything else (or none) cpuUsage.
    static MonitorMetric fromContent(const std::optional<QString> &content);

    QString symbolName() const;
    QString shortTitle() const;
    // The long name the action library shows under the short title ("CPU 使用率").
    QString title() const;
    // Id of the built-in monitor action of this metric (fixed, the same every time).
    QUuid builtInActionID() const;
    // The built-in monitor action of this metric.
    ActionItem builtInAction() const;

private:
    Value m_value;
};
