#pragma once

#include "platform/SystemMetrics.h"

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
class SystemMetricsReader : public SystemMetrics
{
public:
    explicit SystemMetricsReader(QString root = QStringLiteral("/"));

    const QString &root() const { return m_root; }

    std::optional<CpuTicks> readCpuTicks() const override;           // /proc/stat
    std::optional<Memory> readMemory() const override;               // /proc/meminfo
    std::optional<Swap> readSwap() const override;                   // /proc/meminfo
    std::optional<DiskSpace> readDiskSpace() const override;         // statvfs of the root folder
    // Received and sent bytes of the non-loopback interfaces that are up (/proc/net/dev,
    // /sys/class/net/*/flags). Nothing when /proc/net/dev cannot be read.
    std::optional<ByteTotals> readNetworkTotals() const override;
    // Read and written bytes of the physical disks (/proc/diskstats, whole disks that
    // have a device in /sys/block; partitions, loop, zram, device-mapper and md devices
    // are left out so no byte is counted twice).
    std::optional<ByteTotals> readDiskTotals() const override;
    PowerSupplies readPowerSupplies() const override;                // /sys/class/power_supply
    // Mean of the processor die temperatures of the hardware-monitor chips
    // (/sys/class/hwmon), in degrees Celsius; only readings strictly between 0 and 130.
    std::optional<double> readSensorCpuTemperature() const override;
    // The first processor-related thermal zone (/sys/class/thermal) whose temperature is
    // strictly between 0 and 130 degrees, zone types tried in a fixed order.
    std::optional<double> readThermalZoneCpuTemperature() const override;
    // The highest level whose trip point the zones have reached; nothing when no zone
    // offers both a temperature and a trip point.
    std::optional<ThermalLevel> readThermalLevel() const override;
    // Energy counters of the whole platform ("psys") when offered, else of the processor
    // packages (/sys/class/powercap). Empty when none can be read (they are often
    // readable by the superuser only).
    std::vector<EnergyCounter> readEnergyCounters() const override;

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
