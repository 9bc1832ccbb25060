/*
 * Turns raw system readings into monitor figures: shares from 0 to 1, byte rates, watts, a
 * temperature and a thermal state. One call to sample() reads the clock once and runs a step per
 * source, each writing its results into the public fields. Processor load, network and disk rates
 * and system power come from differences between counters, so their steps keep a snapshot as the
 * baseline for the next call and yield a figure from the second measurement on. Whether a failed
 * reading keeps or clears the old figure differs from step to step.
 */
#include "actions/SystemMonitorSampler.h"

#include <QElapsedTimer>

#include <algorithm>
#include <map>

namespace {

// Keeps a share in range when the readings disagree, such as available memory reported larger than
// the total.
double clamp01(double value)
{
    return std::clamp(value, 0.0, 1.0);
}

// Bytes per second between two totals; a total lower than before (an interface or disk
// went away, a counter was reset) gives 0 rather than a huge value.
double rate(quint64 now, quint64 before, double seconds)
{
    // The comparison comes first because the totals are unsigned: 100 - 300 would wrap to a huge
    // number instead of going negative.
    return now >= before ? double(now - before) / seconds : 0.0;
}

constexpr double kDefaultChargingMicrovolts = 12'800'000; // 12.8 V when no voltage is known
// A charging power below this is left out rather than shown.
constexpr double kMinimumChargingWatts = 0.5;
// A system power at or above this is discarded, not capped.
constexpr double kMaximumSystemWatts = 500;

} // namespace

SystemMonitorSampler::SystemMonitorSampler(std::shared_ptr<const SystemMetrics> reader, Clock clock)
    : m_reader(std::move(reader))
    , m_clock(std::move(clock))
{
}

SystemMonitorSampler::Clock SystemMonitorSampler::steadyClock()
{
    // The timer is shared by all clocks made here and starts at the first reading, so times from
    // different samplers are comparable.
    return [] {
        static QElapsedTimer timer = [] {
            QElapsedTimer t;
            t.start();
            return t;
        }();
        return double(timer.nsecsElapsed()) / 1e9;
    };
}

// Moves the reader and clock through a new sampler, so every other field, baselines included,
// returns to its initializer in the header. A field added there later is reset as well.
void SystemMonitorSampler::reset()
{
    *this = SystemMonitorSampler(std::move(m_reader), std::move(m_clock));
}

void SystemMonitorSampler::sample()
{
    if (!m_reader)
        return;
    // The steps that compute rates over time share this one timestamp.
    const double now = m_clock();
    sampleProcessor();
    sampleMemory();
    sampleNetwork(now);
    sampleDiskActivity(now);
    sampleDiskSpace();
    sampleSwap();
    sampleBattery();
    sampleThermalState();
    sampleTemperature();
    sampleSystemPower(now);
}

void SystemMonitorSampler::sampleProcessor()
{
    const std::optional<SystemMetrics::CpuTicks> raw = m_reader->readCpuTicks();
    // A failed reading keeps both the last load and the baseline, so the next good one covers the
    // longer span.
    if (!raw)
        return;
    CPUTicks ticks;
    ticks.user = raw->user;
    ticks.system = raw->system;
    ticks.nice = raw->nice;
    ticks.idle = raw->idle;
    const double busy = ticks.user + ticks.system + ticks.nice;
    ticks.total = busy + ticks.idle;
    if (previousCPUTicks) {
        const double previousBusy = previousCPUTicks->user + previousCPUTicks->system + previousCPUTicks->nice;
        const double elapsedTicks = ticks.total - previousCPUTicks->total;
        // Busy ticks going from 300 to 350 while the total goes from 1000 to 1200 give 50 / 200 =
        // 0.25. Without progress in the total the previous load stays, which also avoids dividing
        // by zero.
        if (elapsedTicks > 0)
            cpuUsage = clamp01((busy - previousBusy) / elapsedTicks);
    }
    previousCPUTicks = ticks;
}

void SystemMonitorSampler::sampleMemory()
{
    const std::optional<SystemMetrics::Memory> memory = m_reader->readMemory();
    if (!memory || memory->totalBytes == 0)
        return;
    // In use = what `free` calls used: everything the kernel cannot hand out without
    // swapping (total minus available).
    memoryUsage = clamp01((double(memory->totalBytes) - double(memory->availableBytes)) / double(memory->totalBytes));
}

void SystemMonitorSampler::sampleNetwork(double now)
{
    const SystemMetrics::ByteTotals totals = m_reader->readNetworkTotals().value_or(SystemMetrics::ByteTotals{});
    const NetworkSnapshot snapshot{totals.first, totals.second, now};
    if (previousNetwork) {
        const double elapsed = now - previousNetwork->timestamp;
        // Below the minimum interval the speeds keep their previous values, since a tiny divisor
        // would exaggerate them.
        if (elapsed > minimumRateInterval) {
            downloadSpeed = rate(snapshot.inputBytes, previousNetwork->inputBytes, elapsed);
            uploadSpeed = rate(snapshot.outputBytes, previousNetwork->outputBytes, elapsed);
        }
    }
    previousNetwork = snapshot;
}

void SystemMonitorSampler::sampleDiskActivity(double now)
{
    const SystemMetrics::ByteTotals totals = m_reader->readDiskTotals().value_or(SystemMetrics::ByteTotals{});
    const DiskSnapshot snapshot{totals.first, totals.second, now};
    if (previousDisk) {
        const double elapsed = now - previousDisk->timestamp;
        // Same rule as for the network: too short an interval leaves both speeds as they were.
        if (elapsed > minimumRateInterval) {
            diskReadSpeed = rate(snapshot.readBytes, previousDisk->readBytes, elapsed);
            diskWriteSpeed = rate(snapshot.writeBytes, previousDisk->writeBytes, elapsed);
        }
    }
    previousDisk = snapshot;
}

void SystemMonitorSampler::sampleDiskSpace()
{
    const std::optional<SystemMetrics::DiskSpace> space = m_reader->readDiskSpace();
    if (!space || space->totalBytes == 0)
        return;
    // The share `df` reports: used / (used + available to users). Blocks reserved for the
    // superuser are neither used nor available to the user.
    const double used = double(space->totalBytes) - double(space->freeBytes);
    // With 100 total, 30 free and 25 available, used is 70 and capacity 95, so the share is about
    // 0.74 rather than 0.70.
    const double capacity = used + double(space->availableBytes);
    if (capacity <= 0)
        return;
    diskSpaceUsage = clamp01(used / capacity);
}

void SystemMonitorSampler::sampleSwap()
{
    const std::optional<SystemMetrics::Swap> swap = m_reader->readSwap();
    if (!swap)
        return;
    // No swap configured is a valid reading of 0, unlike a failed one, which keeps the last
    // figure. It also keeps zero out of the division below.
    if (swap->totalBytes == 0) {
        swapUsage = 0;
        return;
    }
    swapUsage = clamp01((double(swap->totalBytes) - double(swap->freeBytes)) / double(swap->totalBytes));
}

void SystemMonitorSampler::sampleBattery()
{
    const SystemMetrics::PowerSupplies supplies = m_reader->readPowerSupplies();
    for (const SystemMetrics::Battery &battery : supplies.batteries) {
        // The first battery with a usable capacity supplies all three figures, and later ones are
        // ignored. The check also protects the division below.
        if (battery.maxCapacity < 1)
            continue;
        batteryLevel = clamp01(battery.currentCapacity / battery.maxCapacity);
        batteryIsCharging = battery.isCharging;
        // Cleared first, so a battery that stops charging or loses its power reading does not keep
        // an old wattage.
        batteryChargingPowerWatts.reset();
        if (battery.isCharging) {
            std::optional<double> watts;
            // A measured power wins; otherwise it is current times voltage, taking the battery's
            // voltage, then the adapter's, then the default.
            if (battery.powerMicrowatts && *battery.powerMicrowatts > 0) {
                watts = double(*battery.powerMicrowatts) / 1e6;
            } else if (battery.currentMicroamps && *battery.currentMicroamps > 0) {
                double microvolts = kDefaultChargingMicrovolts;
                if (battery.voltageMicrovolts && *battery.voltageMicrovolts > 0)
                    microvolts = double(*battery.voltageMicrovolts);
                else if (supplies.adapterVoltageMicrovolts)
                    microvolts = double(*supplies.adapterVoltageMicrovolts);
                // Microvolts times microamps is 1e-12 watts: 12,800,000 times 2,000,000 gives 25.6
                // W.
                watts = microvolts * double(*battery.currentMicroamps) / 1e12;
            }
            if (watts && *watts >= kMinimumChargingWatts)
                batteryChargingPowerWatts = watts;
        }
        return;
    }
    // Reached when no battery qualified, so a removed battery does not leave its last level
    // behind.
    batteryLevel.reset();
    batteryIsCharging = false;
    batteryChargingPowerWatts.reset();
}

void SystemMonitorSampler::sampleThermalState()
{
    const std::optional<SystemMetrics::ThermalLevel> level = m_reader->readThermalLevel();
    // The level's number is carried over unchanged, so ThermalLevel must be numbered like
    // ThermalState.
    thermalState = level ? int(*level) : thermalUnknown;
}

void SystemMonitorSampler::sampleTemperature()
{
    // The thermal zone is asked only when the sensor gives nothing; if both fail, the temperature
    // becomes absent.
    cpuTemperature = m_reader->readSensorCpuTemperature();
    if (!cpuTemperature)
        cpuTemperature = m_reader->readThermalZoneCpuTemperature();
}

void SystemMonitorSampler::sampleSystemPower(double now)
{
    PowerSnapshot snapshot{m_reader->readEnergyCounters(), now};
    // Without counters the baseline goes too, so measuring starts afresh when they return.
    if (snapshot.counters.empty()) {
        systemPowerWatts.reset();
        previousPower.reset();
        return;
    }
    if (!previousPower) {
        systemPowerWatts.reset();
        previousPower = std::move(snapshot);
        return;
    }
    const double elapsed = now - previousPower->timestamp;
    if (elapsed > minimumRateInterval) {
        // Counters are matched by zone name, so their order may change between measurements.
        std::map<QString, SystemMetrics::EnergyCounter> before;
        for (const auto &counter : previousPower->counters)
            before[counter.zone] = counter;
        // An empty value marks the whole sum as unusable, which keeps it distinct from a true sum
        // of 0.
        std::optional<double> microjoules = 0.0;
        for (const auto &counter : snapshot.counters) {
            const auto it = before.find(counter.zone);
            // A zone without a baseline has no difference to add, and a partial sum would
            // understate the power.
            if (it == before.end()) {
                microjoules.reset();
                break;
            }
            // For a wrap, a range of 1000, a baseline of 900 and a reading of 50 give 100 + 50 =
            // 150. A drop that the range cannot explain voids the sum.
            if (counter.microjoules >= it->second.microjoules) {
                *microjoules += double(counter.microjoules - it->second.microjoules);
            } else if (counter.rangeMicrojoules > it->second.microjoules) {
                // The counter wrapped past its range once since the last measurement.
                *microjoules += double(counter.rangeMicrojoules - it->second.microjoules) + double(counter.microjoules);
            } else {
                microjoules.reset();
                break;
            }
        }
        // 30,000,000 microjoules over 2 seconds are 15 W.
        const double watts = microjoules ? *microjoules / 1e6 / elapsed : 0.0;
        if (microjoules && watts > 0 && watts < kMaximumSystemWatts)
            systemPowerWatts = watts;
        else
            systemPowerWatts.reset();
    }
    previousPower = std::move(snapshot);
}

QString SystemMonitorSampler::formatRate(const QString &prefix, double bytesPerSecond)
{
    // The number is padded to four characters to hold the width steady: 524288 gives " 512K/s" and
    // 1572864 gives " 1.5M/s".
    if (bytesPerSecond < 1048576.0)
        return prefix + QString::asprintf("%4.0fK/s", bytesPerSecond / 1024.0);
    return prefix + QString::asprintf("%4.1fM/s", bytesPerSecond / 1048576.0);
}
