#pragma once

#include "platform/SystemMetrics.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The figures of the system monitor and the one measurement that updates them. Rates and
// the processor load need two measurements, so the sampler keeps the totals of the last
// one. All fields start at zero, absent or false, the thermal state at nominal.
class SystemMonitorSampler
{
public:
    // Seconds on a steady clock (only differences are used).
    using Clock = std::function<double()>;

    struct CPUTicks
    {
        double user = 0;
        double system = 0;
        double nice = 0;
        double idle = 0;
        double total = 0;
    };

    struct NetworkSnapshot
    {
        quint64 inputBytes = 0;
        quint64 outputBytes = 0;
        double timestamp = 0;
    };

    struct DiskSnapshot
    {
        quint64 readBytes = 0;
        quint64 writeBytes = 0;
        double timestamp = 0;
    };

    // Energy counters of the last measurement; the system power is their rate.
    struct PowerSnapshot
    {
        std::vector<SystemMetrics::EnergyCounter> counters;
        double timestamp = 0;
    };

    // The thermal states; `thermalUnknown` when the machine offers no thermal zone with
    // trip points, so the monitor never claims a state it cannot know.
    enum ThermalState { thermalNominal = 0, thermalFair = 1, thermalSerious = 2, thermalCritical = 3,
                        thermalUnknown = -1 };

    // Two rates closer together than this are not computed (the baseline still moves).
    static constexpr double minimumRateInterval = 0.05;

    explicit SystemMonitorSampler(std::shared_ptr<const SystemMetrics> reader = defaultReader(),
                                  Clock clock = steadyClock());

    // One measurement of every source, in place.
    void sample();
    // Back to the initial values; the reader and clock stay.
    void reset();

    // "↓ 512K/s": the prefix, then kilobytes per second below 1 MiB/s, else megabytes.
    static QString formatRate(const QString &prefix, double bytesPerSecond);

    // The figures of this machine, through the backend app/ picks (defined there).
    static std::shared_ptr<const SystemMetrics> defaultReader();
    static Clock steadyClock();

    std::optional<CPUTicks> previousCPUTicks;
    std::optional<NetworkSnapshot> previousNetwork;
    std::optional<DiskSnapshot> previousDisk;
    std::optional<PowerSnapshot> previousPower;
    double cpuUsage = 0;
    double memoryUsage = 0;
    double downloadSpeed = 0;
    double uploadSpeed = 0;
    double diskReadSpeed = 0;
    double diskWriteSpeed = 0;
    std::optional<double> cpuTemperature;
    std::optional<double> systemPowerWatts;
    std::optional<double> batteryLevel;
    bool batteryIsCharging = false;
    std::optional<double> batteryChargingPowerWatts;
    double diskSpaceUsage = 0;
    double swapUsage = 0;
    int thermalState = thermalNominal;

private:
    void sampleProcessor();
    void sampleMemory();
    void sampleNetwork(double now);
    void sampleDiskActivity(double now);
    void sampleDiskSpace();
    void sampleSwap();
    void sampleBattery();
    void sampleThermalState();
    void sampleTemperature();
    void sampleSystemPower(double now);

    std::shared_ptr<const SystemMetrics> m_reader;
    Clock m_clock;
};
