#pragma once
// The machine's figures as the system monitor asks for them: raw totals and readings that
// the monitor turns into rates and shares. Each call returns what the machine offers, or
// nothing when a source is missing or unreadable; none keeps state between calls, throws
// or logs. The Linux backend reads them from /proc and /sys.

#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

class SystemMetrics
{
public:
    // Processor tick totals over all processors, grouped the way `top` counts them:
    // irq, softirq and steal count as system time, iowait as idle time.
    struct CpuTicks
    {
        double user = 0;
        double nice = 0;
        double system = 0;
        double idle = 0;
    };

    struct Memory
    {
        quint64 totalBytes = 0;
        quint64 availableBytes = 0;
    };

    struct Swap
    {
        quint64 totalBytes = 0;
        quint64 freeBytes = 0;
    };

    // Figures of statvfs, in bytes (block counts times the fragment size).
    struct DiskSpace
    {
        quint64 totalBytes = 0;
        quint64 freeBytes = 0;      // free for the superuser
        quint64 availableBytes = 0; // free for ordinary users
    };

    struct ByteTotals
    {
        quint64 first = 0;  // received / read
        quint64 second = 0; // sent / written
    };

    struct Battery
    {
        QString name;                         // the power_supply entry
        double currentCapacity = 0;           // percent, or energy/charge now
        double maxCapacity = 0;               // 100, or energy/charge full
        bool isCharging = false;              // status "Charging"
        std::optional<qint64> currentMicroamps;
        std::optional<qint64> voltageMicrovolts;
        std::optional<qint64> powerMicrowatts;
    };

    struct PowerSupplies
    {
        std::vector<Battery> batteries;               // system batteries, by entry name
        std::optional<qint64> adapterVoltageMicrovolts; // first online mains/USB adapter
    };

    // One cumulative energy counter of the power-capping interface.
    struct EnergyCounter
    {
        QString zone;
        quint64 microjoules = 0;
        quint64 rangeMicrojoules = 0; // the counter wraps to 0 after this value
    };

    // Thermal pressure, in the order of the monitor's thermal states.
    enum ThermalLevel { Nominal = 0, Fair = 1, Serious = 2, Critical = 3 };

    virtual ~SystemMetrics() = default;

    virtual std::optional<CpuTicks> readCpuTicks() const = 0;
    virtual std::optional<Memory> readMemory() const = 0;
    virtual std::optional<Swap> readSwap() const = 0;
    virtual std::optional<DiskSpace> readDiskSpace() const = 0;
    // Received and sent bytes of the network interfaces that are up, loopback left out.
    virtual std::optional<ByteTotals> readNetworkTotals() const = 0;
    // Read and written bytes of the physical disks, no byte counted twice.
    virtual std::optional<ByteTotals> readDiskTotals() const = 0;
    virtual PowerSupplies readPowerSupplies() const = 0;
    // Processor temperature from the hardware sensors, in degrees Celsius.
    virtual std::optional<double> readSensorCpuTemperature() const = 0;
    // Processor temperature from the thermal zones, the fallback of the sensors.
    virtual std::optional<double> readThermalZoneCpuTemperature() const = 0;
    // The highest thermal level reached; nothing when the machine cannot tell.
    virtual std::optional<ThermalLevel> readThermalLevel() const = 0;
    // Cumulative energy counters; empty when none can be read.
    virtual std::vector<EnergyCounter> readEnergyCounters() const = 0;
};
