// The system monitor service: sampling only while a client holds it, and the texts the
// sector view shows.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "actions/SystemMonitorService.h"
#include "platform/linux/SystemMetricsReader.h"

namespace {

// A service over a private /proc tree whose processor ticks the test can move.
struct ServiceFixture
{
    QTemporaryDir dir;
    // Time in the sampler's clock. It moves only when a test assigns it, so no result depends on
    // how fast the test runs.
    double now = 0;

    // Writes a first stat file of 0 busy and 100 idle ticks, so a baseline exists before any
    // service samples.
    ServiceFixture() { cpu(0, 100); }

    // Replaces the whole stat file. The figures are running totals, not increments: cpu(50, 150)
    // after cpu(0, 100) means 50 busy ticks out of 100 new ones. The file closes when f goes out
    // of scope, so the next sample reads the complete line.
    void cpu(quint64 busy, quint64 idle)
    {
        QDir().mkpath(dir.path() + QStringLiteral("/proc"));
        QFile f(dir.path() + QStringLiteral("/proc/stat"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Busy goes into the first column and idle into the fourth. The others are zero, so the
        // total is simply busy + idle.
        f.write(QStringLiteral("cpu  %1 0 0 %2 0 0 0 0 0 0\n").arg(busy).arg(idle).toUtf8());
    }

    // The clock lambda keeps a pointer to this fixture, so the fixture must outlive the service.
    // The tests declare it first, which destroys it last.
    SystemMonitorSampler sampler()
    {
        return SystemMonitorSampler(std::make_shared<SystemMetricsReader>(dir.path()), [this] { return now; });
    }
};

} // namespace

TEST(SystemMonitorService, SamplesOnlyWhileAClientHoldsIt)
{
    ServiceFixture f;
    SystemMonitorService service(f.sampler());
    // The spy must be connected before the first acquire, because that sample is signalled inside
    // the call. No event loop runs in this test, so the timer cannot add to the count.
    QSignalSpy ticks(&service, &SystemMonitorService::tickChanged);
    EXPECT_FALSE(service.isSampling());
    EXPECT_EQ(service.clientCount(), 0);

    service.acquire(); // first client: one sample at once, then the timer
    EXPECT_EQ(ticks.count(), 1);
    EXPECT_TRUE(service.isSampling());
    EXPECT_TRUE(service.sampler().previousCPUTicks);

    service.acquire(); // second client: no extra sample
    EXPECT_EQ(ticks.count(), 1);
    EXPECT_EQ(service.clientCount(), 2);

    service.release();
    EXPECT_TRUE(service.isSampling());
    EXPECT_EQ(service.clientCount(), 1);

    service.release();
    EXPECT_FALSE(service.isSampling());
    EXPECT_EQ(service.clientCount(), 0);

    // The count stops at zero. If it went to -1, the next acquire would only bring it back to 0
    // and would not count as a first client.
    service.release(); // without a matching acquire
    EXPECT_EQ(service.clientCount(), 0);
    EXPECT_FALSE(service.isSampling());
}

TEST(SystemMonitorService, TimerSamplesUntilTheLastClientLetsGo)
{
    ServiceFixture f;
    SystemMonitorService service(f.sampler(), 5);
    QSignalSpy ticks(&service, &SystemMonitorService::tickChanged);
    service.acquire();
    // The baseline of 0 busy out of 100 was taken by acquire. Clock and ticks both change before
    // the event loop runs again, so the timer cannot sample between the two steps.
    f.now = 1;
    f.cpu(50, 150); // half of the 100 new ticks busy
    // Runs the event loop until the first timed sample, which compares 50 busy of 200 with 0 of
    // 100.
    ASSERT_TRUE(ticks.wait(5000));
    EXPECT_DOUBLE_EQ(service.sampler().cpuUsage, 0.5);

    service.release();
    // Counted after the release, since the number of ticks so far depends on timing.
    const int afterRelease = ticks.count();
    QTest::qWait(50); // ten intervals: a stopped timer never fires
    EXPECT_EQ(ticks.count(), afterRelease);
}

TEST(SystemMonitorService, FirstAcquireStartsFromFreshFigures)
{
    ServiceFixture f;
    // A one-minute interval keeps the timer out of the test, so samples come from acquire alone.
    SystemMonitorService service(f.sampler(), 60000);
    service.acquire();
    f.now = 1;
    // All 100 new ticks are busy, so any sample compared with the old baseline would give a load
    // of 1.
    f.cpu(100, 100);
    // This is a second client, so it takes no sample and the load stays 0.
    service.acquire();
    service.release();
    service.release();
    // The last figures stay while idle ...
    EXPECT_TRUE(service.sampler().previousCPUTicks);
    EXPECT_EQ(service.sampler().cpuUsage, 0);

    // ... and a new first acquire resets them, so the load needs two samples again
    // instead of comparing against ticks from long ago.
    service.acquire();
    EXPECT_EQ(service.sampler().cpuUsage, 0);
    // The total of 200 is 100 busy + 100 idle from the current file, which proves the baseline was
    // read again and not kept at 100.
    EXPECT_DOUBLE_EQ(service.sampler().previousCPUTicks->total, 200);
    service.release();
}

TEST(SystemMonitorService, ValueTexts)
{
    SystemMonitorSampler s;
    // The values are picked to show rounding: 0.423 gives 42%, 0.996 gives 100%, 51.4 gives 51°
    // and 9.54 gives 9.5W.
    s.cpuUsage = 0.423;
    s.memoryUsage = 1.0;
    s.diskSpaceUsage = 0.0;
    s.swapUsage = 0.996;
    s.cpuTemperature = 51.4;
    s.thermalState = SystemMonitorSampler::thermalFair;
    s.systemPowerWatts = 9.54;
    // 2048 bytes are 2K and 3 * 1048576 are 3.0M. Both numbers fill three characters in the text,
    // so the two lines align.
    s.downloadSpeed = 2048;
    s.uploadSpeed = 3 * 1048576.0;

    // The battery level is left unset on s, so its row covers the placeholder for a missing value.
    const struct
    {
        MonitorMetric metric;
        const char *text;
    } cases[] = {
        {MonitorMetric::cpuUsage, "42%"},
        {MonitorMetric::memoryUsage, "100%"},
        {MonitorMetric::diskSpace, "0%"},
        {MonitorMetric::swapUsage, "100%"},
        {MonitorMetric::cpuTemperature, "51°"},
        {MonitorMetric::thermalState, "偏热"},
        {MonitorMetric::systemPower, "9.5W"},
        {MonitorMetric::networkTraffic, "↓   2K/s\n↑ 3.0M/s"},
        {MonitorMetric::batteryLevel, "--"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(SystemMonitorService::valueText(c.metric, s).toStdString(), std::string(c.text)) << c.text;
    }

    // Temperature and power are left unset here. Their placeholders keep the unit, unlike the bare
    // dashes of the battery level.
    SystemMonitorSampler absent;
    absent.thermalState = SystemMonitorSampler::thermalUnknown;
    EXPECT_EQ(SystemMonitorService::valueText(MonitorMetric::cpuTemperature, absent), QStringLiteral("--°"));
    EXPECT_EQ(SystemMonitorService::valueText(MonitorMetric::systemPower, absent), QStringLiteral("--W"));
    EXPECT_EQ(SystemMonitorService::valueText(MonitorMetric::thermalState, absent), QStringLiteral("未知"));
}

TEST(SystemMonitorService, ThermalStateTexts)
{
    // The state is a plain int, so the last row checks that a number outside the named states also
    // gets the unknown text.
    const std::pair<int, const char *> cases[] = {
        {SystemMonitorSampler::thermalNominal, "正常"}, {SystemMonitorSampler::thermalFair, "偏热"},
        {SystemMonitorSampler::thermalSerious, "严重"}, {SystemMonitorSampler::thermalCritical, "危险"},
        {SystemMonitorSampler::thermalUnknown, "未知"}, {7, "未知"},
    };
    for (const auto &[state, text] : cases) {
        SystemMonitorSampler s;
        s.thermalState = state;
        EXPECT_EQ(SystemMonitorService::valueText(MonitorMetric::thermalState, s), QString::fromUtf8(text)) << state;
    }
}

TEST(SystemMonitorService, PowerTexts)
{
    // The format is chosen from the unrounded value: one decimal below 10, none from 10 up. So
    // 9.96 takes the decimal form and then rounds to 10.0W, while 10.0 gives 10W.
    const std::pair<double, const char *> cases[] = {
        {12.3, "12W"}, {10.0, "10W"}, {9.96, "10.0W"}, {9.5, "9.5W"}, {0.5, "0.5W"}, {150.6, "151W"},
    };
    for (const auto &[watts, text] : cases)
        EXPECT_EQ(SystemMonitorService::powerText(watts).toStdString(), std::string(text)) << watts;
}

TEST(SystemMonitorService, ChargingPowerTextNeedsAChargingBatteryWithKnownPower)
{
    SystemMonitorSampler s;
    s.batteryLevel = 0.8;
    s.batteryIsCharging = true;
    s.batteryChargingPowerWatts = 9.5;
    EXPECT_EQ(SystemMonitorService::chargingPowerText(s), QStringLiteral("9.5W"));
    s.batteryChargingPowerWatts = 12.3;
    EXPECT_EQ(SystemMonitorService::chargingPowerText(s), QStringLiteral("12W"));
    EXPECT_EQ(SystemMonitorService::batteryLevelText(s), QStringLiteral("80%"));

    s.batteryIsCharging = false;
    EXPECT_FALSE(SystemMonitorService::chargingPowerText(s));
    // Charging is switched back on first, so the missing battery is the only reason left for an
    // empty result.
    s.batteryIsCharging = true;
    s.batteryLevel.reset(); // no battery
    EXPECT_FALSE(SystemMonitorService::chargingPowerText(s));
    EXPECT_EQ(SystemMonitorService::batteryLevelText(s), QStringLiteral("--"));
}

TEST(SystemMonitorService, GaugeFractionsAreTheStoredShares)
{
    // Four different shares, so a metric that read its neighbour's field would fail.
    SystemMonitorSampler s;
    s.cpuUsage = 0.25;
    s.memoryUsage = 0.5;
    s.diskSpaceUsage = 0.75;
    s.swapUsage = 1;
    EXPECT_DOUBLE_EQ(SystemMonitorService::gaugeFraction(MonitorMetric::cpuUsage, s), 0.25);
    EXPECT_DOUBLE_EQ(SystemMonitorService::gaugeFraction(MonitorMetric::memoryUsage, s), 0.5);
    EXPECT_DOUBLE_EQ(SystemMonitorService::gaugeFraction(MonitorMetric::diskSpace, s), 0.75);
    EXPECT_DOUBLE_EQ(SystemMonitorService::gaugeFraction(MonitorMetric::swapUsage, s), 1);
}

// The shared instance lives as long as the process, so a test that acquired it and did not release
// it would break the idle checks here.
TEST(SystemMonitorService, SharedInstanceIsOneObjectAndIdleAtStart)
{
    SystemMonitorService &a = SystemMonitorService::shared();
    EXPECT_EQ(&a, &SystemMonitorService::shared());
    EXPECT_EQ(a.clientCount(), 0);
    EXPECT_FALSE(a.isSampling());
}
