// The /proc and /sys readers of the system monitor, run on fixture trees that follow the
// formats of real machines: an Intel laptop (battery, sensors, power capping) and a
// virtual server like the build machine (none of those).
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/statvfs.h>

#include "platform/linux/SystemMetricsReader.h"

namespace {

// KESTAVON_SOURCE_DIR has to be a string literal, because literal concatenation joins it to the
// rest of the path. A misspelt name is not caught here: the reader then gets a root that does not
// exist, and its readings come back empty.
QString fixture(const char *name)
{
    // From the source tree's own path: __FILE__ is relative when ccache rewrites paths.
    return QStringLiteral(KESTAVON_SOURCE_DIR "/tests/platform/linux/fixtures/") + QLatin1String(name);
}

// A small tree of files below a temporary folder.
struct Tree
{
    // The folder is deleted with the Tree, so a reader made from it is only of use while the Tree
    // lives.
    QTemporaryDir dir;

    // Paths are relative to the temporary folder and start without a slash, for example
    // "proc/stat"; the reader takes that folder as its root.
    Tree(std::initializer_list<std::pair<const char *, const char *>> files)
    {
        // The assertion sits in write() because a constructor cannot hold a fatal gtest assertion.
        // It returns from write() alone: a file that cannot be opened fails the test, but the
        // remaining files are still written and the test goes on.
        for (const auto &[path, text] : files)
            write(path, text);
    }

    // Makes the parent folders as needed. Writing the same path twice replaces the earlier text.
    void write(const char *relative, const char *text)
    {
        const QString file = dir.path() + QLatin1Char('/') + QLatin1String(relative);
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Writes up to the terminating NUL. The file is flushed and closed when f goes out of
        // scope, so the reader sees the full text once write() has returned.
        f.write(text);
    }

    SystemMetricsReader reader() const { return SystemMetricsReader(dir.path()); }
};

} // namespace

TEST(MetricsReader, LaptopProcessorTicksGroupLikeTop)
{
    const auto ticks = SystemMetricsReader(fixture("laptop")).readCpuTicks();
    ASSERT_TRUE(ticks);
    EXPECT_DOUBLE_EQ(ticks->user, 10132153);
    EXPECT_DOUBLE_EQ(ticks->nice, 290696);
    EXPECT_DOUBLE_EQ(ticks->system, 3084719 + 0 + 25195 + 0); // + irq, softirq, steal
    EXPECT_DOUBLE_EQ(ticks->idle, 46828483 + 16683);          // + iowait
}

TEST(MetricsReader, ServerProcessorTicksCountStealAsBusy)
{
    // Steal is time the hypervisor gave to other guests. It has to land in system, here 3163 + 244
    // + 209 = 3616, and not in idle, or a starved server would look unused.
    const auto ticks = SystemMetricsReader(fixture("server")).readCpuTicks();
    ASSERT_TRUE(ticks);
    EXPECT_DOUBLE_EQ(ticks->system, 3163 + 244 + 209);
    EXPECT_DOUBLE_EQ(ticks->idle, 334519 + 430);
}

TEST(MetricsReader, MemoryAndSwapInBytes)
{
    const SystemMetricsReader laptop(fixture("laptop"));
    const auto memory = laptop.readMemory();
    ASSERT_TRUE(memory);
    // The file counts in kB of 1024 bytes. The ull suffix keeps the product in 64 bits: 16318412 *
    // 1024 is 16710053888, too large for an int.
    EXPECT_EQ(memory->totalBytes, 16318412ull * 1024);
    EXPECT_EQ(memory->availableBytes, 8159206ull * 1024);
    const auto swap = laptop.readSwap();
    ASSERT_TRUE(swap);
    EXPECT_EQ(swap->totalBytes, 2097148ull * 1024);
    EXPECT_EQ(swap->freeBytes, 1572861ull * 1024);

    const auto noSwap = SystemMetricsReader(fixture("server")).readSwap();
    // A machine without swap still gives a value, with a total of 0. An empty result is kept for
    // the case where the source cannot be read.
    ASSERT_TRUE(noSwap);
    EXPECT_EQ(noSwap->totalBytes, 0u);
}

TEST(MetricsReader, NetworkSkipsLoopbackAndInterfacesThatAreDown)
{
    const auto laptop = SystemMetricsReader(fixture("laptop")).readNetworkTotals();
    ASSERT_TRUE(laptop);
    // wlp2s0 + docker0; lo and the unplugged enp0s31f6 (flags without IFF_UP) are left out.
    EXPECT_EQ(laptop->first, 734003200ull + 1048576);
    EXPECT_EQ(laptop->second, 52428800ull + 2097152);

    const auto server = SystemMetricsReader(fixture("server")).readNetworkTotals();
    ASSERT_TRUE(server);
    EXPECT_EQ(server->first, 106796420ull);
    EXPECT_EQ(server->second, 112897ull);
}

TEST(MetricsReader, DiskCountsWholePhysicalDisksOnce)
{
    // The kernel counts sectors of 512 bytes whatever the block size of the disk, hence the fixed
    // factor: (8388608 + 204800) * 512 = 4399824896 bytes.
    const auto laptop = SystemMetricsReader(fixture("laptop")).readDiskTotals();
    ASSERT_TRUE(laptop);
    // nvme0n1 and sda; partitions, dm-0 and loop0 would count the same bytes again.
    EXPECT_EQ(laptop->first, (8388608ull + 204800) * 512);
    EXPECT_EQ(laptop->second, (4194304ull + 2048) * 512);

    const auto server = SystemMetricsReader(fixture("server")).readDiskTotals();
    ASSERT_TRUE(server);
    EXPECT_EQ(server->first, 2590738ull * 512);
    EXPECT_EQ(server->second, 1907064ull * 512);
}

TEST(MetricsReader, MissingSourcesGiveNothing)
{
    // Single readings come back as an empty optional, so that "unknown" cannot be taken for a
    // measured 0. Power supplies and energy counters are collections, and there an empty list says
    // the same.
    const SystemMetricsReader empty(QStringLiteral("/nonexistent/kestavon-root"));
    EXPECT_FALSE(empty.readCpuTicks());
    EXPECT_FALSE(empty.readMemory());
    EXPECT_FALSE(empty.readSwap());
    EXPECT_FALSE(empty.readNetworkTotals());
    EXPECT_FALSE(empty.readDiskTotals());
    EXPECT_FALSE(empty.readDiskSpace());
    EXPECT_TRUE(empty.readPowerSupplies().batteries.empty());
    EXPECT_FALSE(empty.readSensorCpuTemperature());
    EXPECT_FALSE(empty.readThermalZoneCpuTemperature());
    EXPECT_FALSE(empty.readThermalLevel());
    EXPECT_TRUE(empty.readEnergyCounters().empty());
}

TEST(MetricsReader, ServerHasNoBatterySensorsOrPowerCounters)
{
    const SystemMetricsReader server(fixture("server"));
    EXPECT_TRUE(server.readPowerSupplies().batteries.empty());
    EXPECT_FALSE(server.readSensorCpuTemperature());
    EXPECT_FALSE(server.readThermalZoneCpuTemperature());
    EXPECT_FALSE(server.readThermalLevel());
    EXPECT_TRUE(server.readEnergyCounters().empty());
}

TEST(MetricsReader, MalformedFilesGiveNothing)
{
    // The x stands where a number belongs in the cpu line, which must drop the whole reading and
    // not just that field.
    Tree tree({{"proc/stat", "intr 1 2 3\ncpu  12 x 3 4\n"},
               {"proc/meminfo", "MemTotal: 100 kB\n"},
               {"proc/net/dev", "garbage\n"}});
    const SystemMetricsReader reader = tree.reader();
    EXPECT_FALSE(reader.readCpuTicks());
    EXPECT_FALSE(reader.readMemory()); // no MemAvailable line
    // Unlike a missing file, a readable one without any usable interface line gives totals of 0.
    const auto net = reader.readNetworkTotals();
    ASSERT_TRUE(net);
    EXPECT_EQ(net->first, 0u);
}

TEST(MetricsReader, DiskSpaceIsStatvfsOfTheRoot)
{
    const SystemMetricsReader reader(fixture("server"));
    const auto space = reader.readDiskSpace();
    ASSERT_TRUE(space);
    // The struct keyword is needed because statvfs is also the name of the function called below.
    struct statvfs info{};
    ASSERT_EQ(::statvfs(QFile::encodeName(fixture("server")).constData(), &info), 0);
    // f_blocks is counted in units of f_frsize, not f_bsize. Widening before the multiplication
    // keeps large disks from overflowing where these fields are 32 bits wide.
    EXPECT_EQ(space->totalBytes, quint64(info.f_blocks) * info.f_frsize);
    // Free space may change between the two statvfs calls, so only the order of the values is
    // checked. Available can be below free because blocks reserved for root count as free only.
    EXPECT_LE(space->availableBytes, space->freeBytes);
    EXPECT_LE(space->freeBytes, space->totalBytes);
}

TEST(MetricsReader, LaptopBatteryAdapterAndDeviceBatteries)
{
    const auto supplies = SystemMetricsReader(fixture("laptop")).readPowerSupplies();
    ASSERT_EQ(supplies.batteries.size(), 1u); // the mouse battery (scope Device) is not ours
    const auto &battery = supplies.batteries.front();
    EXPECT_EQ(battery.name, QStringLiteral("BAT0"));
    // This battery gives a percentage, 73 of 100, while the charge counters of the next test give
    // raw amounts. Only the ratio of current to maximum means the same in both cases.
    EXPECT_DOUBLE_EQ(battery.currentCapacity, 73);
    EXPECT_DOUBLE_EQ(battery.maxCapacity, 100);
    EXPECT_TRUE(battery.isCharging);
    // value_or(-1) turns a missing reading into a plain mismatch, so the test reports it and
    // carries on.
    EXPECT_EQ(battery.powerMicrowatts.value_or(-1), 23450000);
    EXPECT_EQ(battery.voltageMicrovolts.value_or(-1), 12834000);
    EXPECT_FALSE(battery.currentMicroamps);
    EXPECT_FALSE(supplies.adapterVoltageMicrovolts); // the adapter reports no voltage
}

TEST(MetricsReader, BatteryCapacityFallsBackToChargeCounters)
{
    // BAT1 has no capacity file, so both values come from the counters: 2500000 of 5000000, which
    // is half full. BAT0 does have one, but present is 0 and the slot must be skipped. The online
    // USB supply is no battery; it provides the adapter voltage.
    Tree tree({{"sys/class/power_supply/BAT1/type", "Battery\n"},
               {"sys/class/power_supply/BAT1/status", "Discharging\n"},
               {"sys/class/power_supply/BAT1/charge_now", "2500000\n"},
               {"sys/class/power_supply/BAT1/charge_full", "5000000\n"},
               {"sys/class/power_supply/BAT1/current_now", "1200000\n"},
               {"sys/class/power_supply/BAT0/type", "Battery\n"},
               {"sys/class/power_supply/BAT0/present", "0\n"},
               {"sys/class/power_supply/BAT0/capacity", "0\n"},
               {"sys/class/power_supply/usb/type", "USB\n"},
               {"sys/class/power_supply/usb/online", "1\n"},
               {"sys/class/power_supply/usb/voltage_now", "20000000\n"}});
    const auto supplies = tree.reader().readPowerSupplies();
    ASSERT_EQ(supplies.batteries.size(), 1u); // BAT0 is not present
    EXPECT_DOUBLE_EQ(supplies.batteries[0].currentCapacity, 2500000);
    EXPECT_DOUBLE_EQ(supplies.batteries[0].maxCapacity, 5000000);
    EXPECT_FALSE(supplies.batteries[0].isCharging);
    EXPECT_EQ(supplies.adapterVoltageMicrovolts.value_or(-1), 20000000);
}

TEST(MetricsReader, ProcessorTemperatureFromSensorChips)
{
    struct Case
    {
        const char *what;
        // An empty list selects the laptop fixture instead of a tree made for the case.
        std::vector<std::pair<const char *, const char *>> files;
        // Empty where no reading qualifies as a processor temperature.
        std::optional<double> expected;
    };
    // Inputs are thousandths of a degree. With a Tdie label present, its 50000 counts alone and
    // gives 50.0, where averaging in the Tctl value of 77000 would give 63.5. Without one, 61000
    // and 59000 average to 60.0.
    const std::vector<Case> cases = {
        {"Intel package and cores, averaged", {}, 50.0},
        {"AMD die temperature preferred over the offset control value",
         {{"sys/class/hwmon/hwmon1/name", "k10temp\n"},
          {"sys/class/hwmon/hwmon1/temp1_input", "77000\n"},
          {"sys/class/hwmon/hwmon1/temp1_label", "Tctl\n"},
          {"sys/class/hwmon/hwmon1/temp2_input", "50000\n"},
          {"sys/class/hwmon/hwmon1/temp2_label", "Tdie\n"}},
         50.0},
        {"AMD without a die reading uses all its readings",
         {{"sys/class/hwmon/hwmon1/name", "k10temp\n"},
          {"sys/class/hwmon/hwmon1/temp1_input", "61000\n"},
          {"sys/class/hwmon/hwmon1/temp1_label", "Tctl\n"},
          {"sys/class/hwmon/hwmon1/temp3_input", "59000\n"},
          {"sys/class/hwmon/hwmon1/temp3_label", "Tccd1\n"}},
         60.0},
        {"readings of 0 and of 130 or more do not count",
         {{"sys/class/hwmon/hwmon1/name", "coretemp\n"},
          {"sys/class/hwmon/hwmon1/temp1_input", "0\n"},
          {"sys/class/hwmon/hwmon1/temp2_input", "130000\n"},
          {"sys/class/hwmon/hwmon1/temp3_input", "-5000\n"}},
         std::nullopt},
        {"other chips are not the processor",
         {{"sys/class/hwmon/hwmon0/name", "nvme\n"}, {"sys/class/hwmon/hwmon0/temp1_input", "40000\n"}},
         std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.files.empty()) {
            EXPECT_EQ(SystemMetricsReader(fixture("laptop")).readSensorCpuTemperature(), c.expected);
            continue;
        }
        // A new tree for each case, since the cases reuse the same hwmon1 file names and leftovers
        // would enter the next average. It starts empty because the constructor takes an
        // initializer list and the files of a case are in a vector.
        Tree tree({});
        for (const auto &[path, text] : c.files)
            tree.write(path, text);
        const auto value = tree.reader().readSensorCpuTemperature();
        // Presence is compared first and ends the test on a mismatch, so c.expected certainly
        // holds a value when it is dereferenced below.
        ASSERT_EQ(value.has_value(), c.expected.has_value());
        if (value) {
            EXPECT_DOUBLE_EQ(*value, *c.expected);
        }
    }
}

TEST(MetricsReader, ThermalZoneFallbackTriesProcessorTypesInOrder)
{
    EXPECT_EQ(SystemMetricsReader(fixture("laptop")).readThermalZoneCpuTemperature(), 52.0);

    // The package zone reads 0, so the next type in the order (acpitz) gives the value,
    // although it comes first in the folder.
    Tree tree({{"sys/class/thermal/thermal_zone0/type", "acpitz\n"},
               {"sys/class/thermal/thermal_zone0/temp", "41000\n"},
               {"sys/class/thermal/thermal_zone1/type", "x86_pkg_temp\n"},
               {"sys/class/thermal/thermal_zone1/temp", "0\n"},
               {"sys/class/thermal/thermal_zone2/type", "iwlwifi_1\n"},
               {"sys/class/thermal/thermal_zone2/temp", "45000\n"}});
    // The iwlwifi_1 zone has a higher reading, 45000, but must not be taken for the processor.
    EXPECT_EQ(tree.reader().readThermalZoneCpuTemperature(), 41.0);
}

TEST(MetricsReader, ThermalLevelFromTripPointsReached)
{
    // Laptop: the active (fan) trip of the package zone is reached, the passive one has
    // no temperature, the critical trip of acpitz is far away.
    EXPECT_EQ(SystemMetricsReader(fixture("laptop")).readThermalLevel(), SystemMetricsReader::Fair);

    struct Case
    {
        const char *type;
        const char *tripTemp;
        SystemMetricsReader::ThermalLevel expected;
    };
    // The zone stands at 60000 in every row. A trip point counts as reached at exactly its own
    // temperature, so active at 60000 gives Fair while 70000 still gives Nominal. The type of the
    // trip then sets the level, and hot and critical both map to Critical.
    const Case cases[] = {
        {"active", "70000", SystemMetricsReader::Nominal},
        {"active", "60000", SystemMetricsReader::Fair},
        {"passive", "60000", SystemMetricsReader::Serious},
        {"hot", "59000", SystemMetricsReader::Critical},
        {"critical", "60000", SystemMetricsReader::Critical},
    };
    for (const Case &c : cases) {
        // The temperature is part of the trace because two rows share the type active.
        SCOPED_TRACE(std::string(c.type) + " " + c.tripTemp);
        Tree tree({{"sys/class/thermal/thermal_zone0/type", "cpu-thermal\n"},
                   {"sys/class/thermal/thermal_zone0/temp", "60000\n"}});
        // These values have no trailing newline, unlike the zone files above, so the reader has to
        // accept both forms.
        tree.write("sys/class/thermal/thermal_zone0/trip_point_0_type", c.type);
        tree.write("sys/class/thermal/thermal_zone0/trip_point_0_temp", c.tripTemp);
        EXPECT_EQ(tree.reader().readThermalLevel(), c.expected);
    }
}

TEST(MetricsReader, EnergyCountersPreferThePlatformZone)
{
    // One entry only: the platform zone already covers the packages, and adding them would count
    // their energy twice.
    const auto laptop = SystemMetricsReader(fixture("laptop")).readEnergyCounters();
    ASSERT_EQ(laptop.size(), 1u);
    EXPECT_EQ(laptop[0].zone, QStringLiteral("intel-rapl:1"));
    EXPECT_EQ(laptop[0].microjoules, 91000000000ull);
    // The counter starts again from 0 after this value, so whoever subtracts two readings needs
    // the range to correct for a wrap.
    EXPECT_EQ(laptop[0].rangeMicrojoules, 262143328850ull);

    // Without psys: every package, never their sub-zones.
    Tree tree({{"sys/class/powercap/intel-rapl:0/name", "package-0\n"},
               {"sys/class/powercap/intel-rapl:0/energy_uj", "1000\n"},
               {"sys/class/powercap/intel-rapl:0:0/name", "core\n"},
               {"sys/class/powercap/intel-rapl:0:0/energy_uj", "500\n"},
               {"sys/class/powercap/intel-rapl:1/name", "package-1\n"},
               {"sys/class/powercap/intel-rapl:1/energy_uj", "2000\n"},
               {"sys/class/powercap/intel-rapl:2/name", "dram\n"},
               {"sys/class/powercap/intel-rapl:2/energy_uj", "3000\n"}});
    const auto packages = tree.reader().readEnergyCounters();
    ASSERT_EQ(packages.size(), 2u);
    // The sum leaves the order of the zones open: 1000 + 2000 = 3000, while the core sub-zone
    // would add 500 already contained in package-0. The size check above matters too, because the
    // dram zone alone also reads 3000.
    EXPECT_EQ(packages[0].microjoules + packages[1].microjoules, 3000u);
}
