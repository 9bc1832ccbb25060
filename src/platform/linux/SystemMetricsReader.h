#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>
#include <vector>

// Raw system figures read from /proc and /sys. Every path is taken below a root folder
// ("/" on a running system), so the same code reads small fixture trees in tests.
// Each reader returns what the machine offers, or nothing when the source is missing or
// unreadable; none of them keeps state between calls and none of them throws or logs.
class SystemMetricsReader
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

    explicit SystemMetricsReader(QString root = QStringLiteral("/"));

    const QString &root() const { return m_root; }

    std::optional<CpuTicks> readCpuTicks() const;           // /proc/stat
    std::optional<Memory> readMemory() const;               // /proc/meminfo
    std::optional<Swap> readSwap() const;                   // /proc/meminfo
    std::optional<DiskSpace> readDiskSpace() const;         // statvfs of the root folder
    // Received and sent bytes of the non-loopback interfaces that are up (/proc/net/dev,
    // /sys/class/net/*/flags). Nothing when /proc/net/dev cannot be read.
    std::optional<ByteTotals> readNetworkTotals() const;
    // Read and written bytes of the physical disks (/proc/diskstats, whole disks that
    // have a device in /sys/block; partitions, loop, zram, device-mapper and md devices
    // are left out so no byte is counted twice).
    std::optional<ByteTotals> readDiskTotals() const;
    PowerSupplies readPowerSupplies() const;                // /sys/class/power_supply
    // Mean of the processor die temperatures of the hardware-monitor chips
    // (/sys/class/hwmon), in degrees Celsius; only readings strictly between 0 and 130.
    std::optional<double> readSensorCpuTemperature() const;
    // The first processor-related thermal zone (/sys/class/thermal) whose temperature is
    // strictly between 0 and 130 degrees, zone types tried in a fixed order.
    std::optional<double> readThermalZoneCpuTemperature() const;
    // The highest level whose trip point the zones have reached; nothing when no zone
    // offers both a temperature and a trip point.
    std::optional<ThermalLevel> readThermalLevel() const;
    // Energy counters of the whole platform ("psys") when offered, else of the processor
    // packages (/sys/class/powercap). Empty when none can be read (they are often
    // readable by the superuser only).
    std::vector<EnergyCounter> readEnergyCounters() const;

    // Zone types of the processor temperature fallback, in the order tried.
    static const QStringList &cpuThermalZoneTypes();
    // Hardware-monitor chips that report processor temperatures.
    static const QStringList &cpuSensorChips();

    // Reads a small file in one go (procfs and sysfs report a size of 0); nothing when it
    // cannot be opened.
    static std::optional<QByteArray> readFile(const QString &path, qint64 maxBytes = 1 << 20);

private:
    QString path(const char *relative) const;
    std::optional<QByteArray> readText(const QString &path) const;
    std::optional<qint64> readInteger(const QString &path) const;

    QString m_root;
};
