// The system monitor's sampler: one measurement of every source, rates between two
// measurements, and what stays or vanishes when a source cannot be read. Each test writes
// a small /proc and /sys tree and moves a fake clock.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "actions/SystemMonitorSampler.h"
#include "platform/linux/SystemMetricsReader.h"

namespace {

// Holds a temporary root directory, a settable clock and a sampler that reads from both. Tests
// write the source files they need, call sampleAt, and then look at the sampler's public fields. A
// source that was not written counts as unreadable.
class SamplerTree
{
public:
    SamplerTree()
        : m_sampler(std::make_shared<SystemMetricsReader>(m_dir.path()), [this] { return m_now; })
    {
    }

    // Creates missing parent directories and replaces earlier content, so a later sample sees only
    // the new text. A failed assertion here returns from this helper, not from the calling test.
    void write(const QString &relative, const QByteArray &text)
    {
        const QString file = m_dir.path() + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    void remove(const QString &relative) { QFile::remove(m_dir.path() + QLatin1Char('/') + relative); }

    // The aggregate line and the single core get the same numbers. The other counters are zero, so
    // the total is the sum of the four arguments.
    void cpu(quint64 user, quint64 nice, quint64 system, quint64 idle)
    {
        write(QStringLiteral("proc/stat"),
              QStringLiteral("cpu  %1 %2 %3 %4 0 0 0 0 0 0\ncpu0 %1 %2 %3 %4 0 0 0 0 0 0\n")
                  .arg(user).arg(nice).arg(system).arg(idle).toUtf8());
    }
    // The loopback row always carries large counters, which must not reach the totals: a test
    // below expects exactly the eth0 value as the baseline. The optional tun0 adds 5,000,000 bytes
    // each way, so leaving it out later makes the sum fall.
    void network(quint64 in, quint64 out, bool withSecondInterface = false)
    {
        QByteArray text = "Inter-|   Receive |  Transmit\n face |bytes packets|bytes packets\n"
                          "    lo: 999999 1 0 0 0 0 0 0 999999 1 0 0 0 0 0 0\n";
        text += QStringLiteral("  eth0: %1 10 0 0 0 0 0 0 %2 10 0 0 0 0 0 0\n").arg(in).arg(out).toUtf8();
        if (withSecondInterface)
            text += "  tun0: 5000000 10 0 0 0 0 0 0 5000000 10 0 0 0 0 0 0\n";
        write(QStringLiteral("proc/net/dev"), text);
    }
    void disk(quint64 sectorsRead, quint64 sectorsWritten)
    {
        write(QStringLiteral("sys/block/sda/device"), "");
        write(QStringLiteral("proc/diskstats"),
              QStringLiteral("   8       0 sda 10 0 %1 0 10 0 %2 0 0 0 0 0 0 0 0 0 0\n")
                  .arg(sectorsRead).arg(sectorsWritten).toUtf8());
    }
    void meminfo(const QByteArray &text) { write(QStringLiteral("proc/meminfo"), text); }
    // Writes one file per pair into the directory of the named power supply. The "type" file
    // decides what the supply is, so an adapter can be described with it as well.
    void battery(const QByteArray &name, std::initializer_list<std::pair<const char *, const char *>> files)
    {
        for (const auto &[file, text] : files)
            write(QStringLiteral("sys/class/power_supply/") + QString::fromUtf8(name) + QLatin1Char('/') + QLatin1String(file), text);
    }
    // Both values are in microjoules. The range is where the counter starts again from zero; pass
    // a small one to test a wrap.
    void energy(quint64 microjoules, quint64 range = 262143328850ull)
    {
        write(QStringLiteral("sys/class/powercap/intel-rapl:0/name"), "package-0\n");
        write(QStringLiteral("sys/class/powercap/intel-rapl:0/energy_uj"), QByteArray::number(microjoules));
        write(QStringLiteral("sys/class/powercap/intel-rapl:0/max_energy_range_uj"), QByteArray::number(range));
    }

    SystemMonitorSampler &sampler() { return m_sampler; }
    // The clock has to move before sampling, since rates are divided by the time between two
    // samples.
    void sampleAt(double seconds)
    {
        m_now = seconds;
        m_sampler.sample();
    }

private:
    // Members are initialized in this order. The sampler must stay last because its constructor
    // needs the directory's path, and its clock callback reads m_now through the captured pointer.
    QTemporaryDir m_dir;
    double m_now = 100;
    SystemMonitorSampler m_sampler;
};

} // namespace

// Before any sample, plain figures are zero and optional ones are empty. The thermal state starts
// as nominal and becomes unknown only once a sample finds no thermal zones.
TEST(SystemMonitorSampler, StartsAtInitialValues)
{
    const SystemMonitorSampler sampler;
    EXPECT_EQ(sampler.cpuUsage, 0);
    EXPECT_EQ(sampler.thermalState, SystemMonitorSampler::thermalNominal);
    EXPECT_FALSE(sampler.batteryLevel);
    EXPECT_FALSE(sampler.cpuTemperature);
    EXPECT_FALSE(sampler.previousCPUTicks);
}

TEST(SystemMonitorSampler, ProcessorLoadNeedsTwoSamples)
{
    SamplerTree t;
    t.cpu(100, 10, 50, 840);
    t.sampleAt(100);
    EXPECT_EQ(t.sampler().cpuUsage, 0);
    ASSERT_TRUE(t.sampler().previousCPUTicks);
    // 100 + 10 + 50 + 840 = 1000. The first sample only stores this baseline, as load is a
    // difference between two readings.
    EXPECT_DOUBLE_EQ(t.sampler().previousCPUTicks->total, 1000);

    t.cpu(130, 10, 70, 890); // 50 busy of 100 ticks
    t.sampleAt(101);
    // Since the last sample user grew by 30, system by 20 and idle by 50, so 50 / 100 = 0.5.
    EXPECT_DOUBLE_EQ(t.sampler().cpuUsage, 0.5);

    t.cpu(130, 10, 70, 890); // no ticks passed: the load stays
    t.sampleAt(102);
    EXPECT_DOUBLE_EQ(t.sampler().cpuUsage, 0.5);

    t.remove(QStringLiteral("proc/stat")); // unreadable: the load stays
    t.sampleAt(103);
    EXPECT_DOUBLE_EQ(t.sampler().cpuUsage, 0.5);
}

TEST(SystemMonitorSampler, MemorySwapAndDiskSpaceFromOneSample)
{
    SamplerTree t;
    t.meminfo("MemTotal: 1000 kB\nMemFree: 100 kB\nMemAvailable: 250 kB\nSwapTotal: 400 kB\nSwapFree: 300 kB\n");
    t.sampleAt(100);
    // Usage is based on MemAvailable: (1000 - 250) / 1000 = 0.75. Using MemFree would give 0.9.
    // For swap it is (400 - 300) / 400 = 0.25.
    EXPECT_DOUBLE_EQ(t.sampler().memoryUsage, 0.75);
    EXPECT_DOUBLE_EQ(t.sampler().swapUsage, 0.25);
    EXPECT_GT(t.sampler().diskSpaceUsage, 0.0); // statvfs of the tree's own file system

    // An empty swap is 0 %, not a division by zero; a memory total of 0 changes nothing.
    t.meminfo("MemTotal: 0 kB\nMemAvailable: 0 kB\nSwapTotal: 0 kB\nSwapFree: 0 kB\n");
    t.sampleAt(101);
    EXPECT_DOUBLE_EQ(t.sampler().swapUsage, 0);
    EXPECT_DOUBLE_EQ(t.sampler().memoryUsage, 0.75);
}

TEST(SystemMonitorSampler, NetworkAndDiskRates)
{
    SamplerTree t;
    t.network(10000, 5000);
    t.disk(100, 200);
    t.sampleAt(100);
    EXPECT_EQ(t.sampler().downloadSpeed, 0);

    t.network(10000 + 4096, 5000 + 2048);
    t.disk(100 + 8, 200 + 16); // sectors of 512 bytes
    t.sampleAt(102);
    // 4096 bytes over 2 seconds give 2048 per second. On the disk, 8 sectors read are 4096 bytes
    // and so also 2048 per second, and 16 written give 4096.
    EXPECT_DOUBLE_EQ(t.sampler().downloadSpeed, 2048);
    EXPECT_DOUBLE_EQ(t.sampler().uploadSpeed, 1024);
    EXPECT_DOUBLE_EQ(t.sampler().diskReadSpeed, 2048);
    EXPECT_DOUBLE_EQ(t.sampler().diskWriteSpeed, 4096);
}

TEST(SystemMonitorSampler, SamplesTooCloseTogetherMoveOnlyTheBaseline)
{
    SamplerTree t;
    t.network(0, 0);
    t.sampleAt(100);
    t.network(1000, 1000);
    t.sampleAt(101);
    EXPECT_DOUBLE_EQ(t.sampler().downloadSpeed, 1000);

    t.network(900000, 900000);
    // Dividing by such a short interval would turn a small burst into a huge rate, so the figure
    // shown is left alone.
    t.sampleAt(101.04); // under 0.05 s: rates stay, the baseline moves
    EXPECT_DOUBLE_EQ(t.sampler().downloadSpeed, 1000);
    EXPECT_EQ(t.sampler().previousNetwork->inputBytes, 900000u);

    t.network(902000, 900500);
    t.sampleAt(102.04);
    // The difference is 902000 - 900000 over 1 second. Had the baseline stayed at 1000 bytes and
    // second 101, the result would be about 866,000.
    EXPECT_DOUBLE_EQ(t.sampler().downloadSpeed, 2000);
    EXPECT_DOUBLE_EQ(t.sampler().uploadSpeed, 500);
}

TEST(SystemMonitorSampler, AVanishedInterfaceGivesZeroNotAHugeRate)
{
    SamplerTree t;
    t.network(1000, 1000, true);
    t.sampleAt(100);
    // The total falls from 5,001,000 to 2000. The counters are unsigned, so subtracting without a
    // check would wrap round to an enormous number.
    t.network(2000, 2000, false); // tun0 went away: the sum drops
    t.sampleAt(101);
    EXPECT_EQ(t.sampler().downloadSpeed, 0);
    EXPECT_EQ(t.sampler().uploadSpeed, 0);

    // An unreadable interface list counts as totals of 0, and the next readable one
    // starts from there without a spike.
    t.remove(QStringLiteral("proc/net/dev"));
    t.sampleAt(102);
    EXPECT_EQ(t.sampler().downloadSpeed, 0);
    EXPECT_EQ(t.sampler().previousNetwork->inputBytes, 0u);
}

// Supply files hold millionths: power_now in microwatts, current_now in microamperes, voltage_now
// in microvolts. Reported power wins; otherwise it is current times voltage, with the battery's
// own voltage ahead of the adapter's. In the second row 1 A x 12.3 V gives 12.3 W, although the
// adapter offers 20 V. Power is reported only while charging and is left out below 0.5 W.
TEST(SystemMonitorSampler, BatteryLevelChargingAndPower)
{
    struct Case
    {
        const char *what;
        std::vector<std::pair<const char *, const char *>> battery;
        const char *adapterVolts; // nullptr: no adapter
        std::optional<double> level;
        bool charging;
        std::optional<double> watts;
    };
    const std::vector<Case> cases = {
        {"charging, power reported", {{"capacity", "73"}, {"status", "Charging"}, {"power_now", "9500000"}}, nullptr, 0.73, true, 9.5},
        {"charging, current times own voltage",
         {{"capacity", "50"}, {"status", "Charging"}, {"current_now", "1000000"}, {"voltage_now", "12300000"}}, "20000000", 0.5, true, 12.3},
        {"charging, no battery voltage: the adapter's",
         {{"capacity", "50"}, {"status", "Charging"}, {"current_now", "500000"}}, "20000000", 0.5, true, 10.0},
        {"charging, no voltage at all: 12.8 V",
         {{"capacity", "50"}, {"status", "Charging"}, {"current_now", "1000000"}}, nullptr, 0.5, true, 12.8},
        {"charging below 0.5 W: no power",
         {{"capacity", "99"}, {"status", "Charging"}, {"power_now", "400000"}}, nullptr, 0.99, true, std::nullopt},
        {"discharging: no power", {{"capacity", "40"}, {"status", "Discharging"}, {"power_now", "9000000"}}, nullptr, 0.4, false, std::nullopt},
        {"energy counters", {{"energy_now", "30000000"}, {"energy_full", "60000000"}, {"status", "Full"}}, nullptr, 0.5, false, std::nullopt},
        {"full capacity of 0 is no battery", {{"energy_now", "0"}, {"energy_full", "0"}}, nullptr, std::nullopt, false, std::nullopt},
        {"no battery", {}, nullptr, std::nullopt, false, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SamplerTree t;
        // Creates the power supply directory even for the case without a battery, so that case
        // tests an existing directory with no supplies in it.
        t.write(QStringLiteral("sys/class/power_supply/.present"), "");
        if (!c.battery.empty()) {
            t.write(QStringLiteral("sys/class/power_supply/BAT0/type"), "Battery\n");
            for (const auto &[file, text] : c.battery)
                t.write(QStringLiteral("sys/class/power_supply/BAT0/") + QLatin1String(file), text);
        }
        if (c.adapterVolts)
            t.battery("ADP1", {{"type", "Mains"}, {"online", "1"}, {"voltage_now", c.adapterVolts}});
        // A battery seen earlier must not linger when it is gone.
        t.sampler().batteryLevel = 0.1;
        t.sampler().batteryIsCharging = true;
        t.sampler().batteryChargingPowerWatts = 3;
        t.sampleAt(100);
        // Compares presence first and stops on a mismatch, so the dereference below never touches
        // an empty optional.
        ASSERT_EQ(t.sampler().batteryLevel.has_value(), c.level.has_value());
        if (c.level) {
            EXPECT_DOUBLE_EQ(*t.sampler().batteryLevel, *c.level);
        }
        EXPECT_EQ(t.sampler().batteryIsCharging, c.charging);
        ASSERT_EQ(t.sampler().batteryChargingPowerWatts.has_value(), c.watts.has_value());
        if (c.watts) {
            // The power can be a product of two scaled values, so a tiny tolerance absorbs
            // rounding.
            EXPECT_NEAR(*t.sampler().batteryChargingPowerWatts, *c.watts, 1e-9);
        }
    }
}

TEST(SystemMonitorSampler, TemperatureFromSensorsElseThermalZoneElseAbsent)
{
    SamplerTree t;
    t.write(QStringLiteral("sys/class/thermal/thermal_zone0/type"), "x86_pkg_temp\n");
    t.write(QStringLiteral("sys/class/thermal/thermal_zone0/temp"), "61000\n");
    t.write(QStringLiteral("sys/class/hwmon/hwmon3/name"), "coretemp\n");
    t.write(QStringLiteral("sys/class/hwmon/hwmon3/temp1_input"), "55000\n");
    t.sampleAt(100);
    // Sensor files are in thousandths of a degree, so 55000 is 55.0. The hwmon sensor is preferred
    // over the thermal zone, which reads 61 at this point.
    EXPECT_EQ(t.sampler().cpuTemperature, 55.0);

    t.write(QStringLiteral("sys/class/hwmon/hwmon3/temp1_input"), "131000\n"); // out of range
    t.sampleAt(101);
    EXPECT_EQ(t.sampler().cpuTemperature, 61.0);

    // The hwmon value is still out of range and a zone reading of 0 is not accepted either, so the
    // temperature is cleared and the earlier 61 does not linger.
    t.write(QStringLiteral("sys/class/thermal/thermal_zone0/temp"), "0\n");
    t.sampleAt(102);
    EXPECT_FALSE(t.sampler().cpuTemperature);
}

TEST(SystemMonitorSampler, ThermalStateIsUnknownWithoutThermalZones)
{
    SamplerTree t;
    t.sampleAt(100);
    EXPECT_EQ(t.sampler().thermalState, SystemMonitorSampler::thermalUnknown);

    // One zone at 40 degrees with a critical trip point at 105 is enough to turn the state from
    // unknown to nominal.
    t.write(QStringLiteral("sys/class/thermal/thermal_zone0/type"), "acpitz\n");
    t.write(QStringLiteral("sys/class/thermal/thermal_zone0/temp"), "40000\n");
    t.write(QStringLiteral("sys/class/thermal/thermal_zone0/trip_point_0_type"), "critical\n");
    t.write(QStringLiteral("sys/class/thermal/thermal_zone0/trip_point_0_temp"), "105000\n");
    t.sampleAt(101);
    EXPECT_EQ(t.sampler().thermalState, SystemMonitorSampler::thermalNominal);
}

// Power is energy used divided by time. Unlike processor load, the figure is cleared whenever a
// sample gives no acceptable value, so an old wattage does not stay on display.
TEST(SystemMonitorSampler, SystemPowerIsTheRateOfTheEnergyCounters)
{
    SamplerTree t;
    t.energy(1'000'000'000);
    t.sampleAt(100);
    EXPECT_FALSE(t.sampler().systemPowerWatts); // needs two readings

    t.energy(1'000'000'000 + 30'000'000); // 30 J in 2 s
    t.sampleAt(102);
    ASSERT_TRUE(t.sampler().systemPowerWatts);
    EXPECT_DOUBLE_EQ(*t.sampler().systemPowerWatts, 15);

    t.energy(1'030'000'000); // nothing used: 0 W is not a reading
    t.sampleAt(103);
    EXPECT_FALSE(t.sampler().systemPowerWatts);

    // 500 J in 1 second is exactly 500 W, which tests the limit itself. The rejected sample still
    // becomes the baseline for the next one.
    t.energy(1'030'000'000 + 500'000'000); // 500 W or more is not believed
    t.sampleAt(104);
    EXPECT_FALSE(t.sampler().systemPowerWatts);

    // The baseline is 1,530,000,000, which leaves 10,000,000 up to the range; the 2,000,000
    // counted after the restart brings it to 12 J.
    t.energy(2'000'000, 1'540'000'000); // wrapped past its range: 10 J + 2 J in 1 s
    t.sampleAt(105);
    ASSERT_TRUE(t.sampler().systemPowerWatts);
    EXPECT_DOUBLE_EQ(*t.sampler().systemPowerWatts, 12);

    t.remove(QStringLiteral("sys/class/powercap/intel-rapl:0/energy_uj")); // unreadable
    t.sampleAt(106);
    EXPECT_FALSE(t.sampler().systemPowerWatts);
}

TEST(SystemMonitorSampler, ResetKeepsTheSourcesAndClearsTheFigures)
{
    SamplerTree t;
    t.meminfo("MemTotal: 1000 kB\nMemAvailable: 500 kB\n");
    t.network(10, 10);
    t.sampleAt(100);
    // Reset also drops the baselines, so the next sample counts as a first one for every rate.
    // Memory needs no baseline and is back at once: (1000 - 500) / 1000 = 0.5.
    t.sampler().reset();
    EXPECT_EQ(t.sampler().memoryUsage, 0);
    EXPECT_FALSE(t.sampler().previousNetwork);
    t.sampleAt(101);
    EXPECT_DOUBLE_EQ(t.sampler().memoryUsage, 0.5);
}

// Below 1048576 bytes per second the rate is shown in whole K, from there on in M with one
// decimal. Numbers are padded to four characters so the text keeps its width, though 150.0 needs
// five. Rounding comes after the unit is chosen: 1048575 is 1023.999 K and prints as 1024K, not
// 1.0M.
TEST(SystemMonitorSampler, FormatRate)
{
    const struct
    {
        double bytesPerSecond;
        const char *text;
    } cases[] = {
        {0, "↓   0K/s"},
        {1023.0, "↓   1K/s"},
        {512 * 1024.0, "↓ 512K/s"},
        {1048575, "↓1024K/s"},
        {1048576, "↓ 1.0M/s"},
        {12.34 * 1048576, "↓12.3M/s"},
        {150 * 1048576.0, "↓150.0M/s"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(SystemMonitorSampler::formatRate(QStringLiteral("↓"), c.bytesPerSecond).toStdString(), std::string(c.text))
            << c.bytesPerSecond;
    }
}
