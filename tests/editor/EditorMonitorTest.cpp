// The editor's monitor sectors: they show the monitor service's latest figures and follow
// its ticks while the editor holds it, as the wheel overlay does.
#include "EditorTestSupport.h"

#include "actions/SystemMonitorService.h"
#include "editor/WheelEditorView.h"
#include "model/MonitorMetric.h"
#include "platform/SystemMetrics.h"

#include <QImage>
#include <QTest>

#include <memory>

#include <gtest/gtest.h>

using namespace editortest;

namespace {

// A machine whose memory in use the test sets; nothing else can be read (so its thermal
// state is not known).
class EditorMonitorMachine : public SystemMetrics
{
public:
    quint64 usedPercent = 13;

    std::optional<CpuTicks> readCpuTicks() const override { return std::nullopt; }
    std::optional<Memory> readMemory() const override { return Memory{100, 100 - usedPercent}; }
    std::optional<Swap> readSwap() const override { return std::nullopt; }
    std::optional<DiskSpace> readDiskSpace() const override { return std::nullopt; }
    std::optional<ByteTotals> readNetworkTotals() const override { return std::nullopt; }
    std::optional<ByteTotals> readDiskTotals() const override { return std::nullopt; }
    PowerSupplies readPowerSupplies() const override { return {}; }
    std::optional<double> readSensorCpuTemperature() const override { return std::nullopt; }
    std::optional<double> readThermalZoneCpuTemperature() const override { return std::nullopt; }
    std::optional<ThermalLevel> readThermalLevel() const override { return std::nullopt; }
    std::vector<EnergyCounter> readEnergyCounters() const override { return {}; }
};

// The sample configuration with the memory load in sector 4 and the thermal state in 5,
// and no neighbour preset.
AppConfiguration withMonitors()
{
    AppConfiguration config = sampleConfiguration();
    config.wheelPresets.removeLast();
    config.activeWheelPresetID = config.wheelPresets.first().id;
    config.assignMonitor(MonitorMetric::memoryUsage, 4);
    config.assignMonitor(MonitorMetric::thermalState, 5);
    return config;
}

// The editor's monitor over machine, ticking every intervalMs.
void useMachine(EditorFixture &f, std::shared_ptr<EditorMonitorMachine> machine, int intervalMs)
{
    f.model.reset();
    f.monitor = std::make_unique<SystemMonitorService>(SystemMonitorSampler(std::move(machine)), intervalMs);
    f.rebuild();
}

} // namespace

TEST(EditorMonitor, SectorsShowTheServicesFiguresAndFollowItsTicks)
{
    auto machine = std::make_shared<EditorMonitorMachine>();
    EditorFixture f(withMonitors());
    useMachine(f, machine, 20);
    WheelEditorView view(f.model.get(), WheelAppearanceSource{});
    view.resize(520, 700);
    view.show();
    ASSERT_TRUE(f.model->holdsMonitor());

    // The canvas draws the figures the service measured, not figures nobody measured.
    const WheelCanvasView canvas = view.currentCanvas();
    ASSERT_EQ(canvas.monitorFigures, &f.monitor->sampler());
    EXPECT_EQ(SystemMonitorService::valueText(MonitorMetric::memoryUsage, *canvas.monitorFigures),
              QStringLiteral("13%"));
    EXPECT_EQ(SystemMonitorService::valueText(MonitorMetric::thermalState, *canvas.monitorFigures),
              QStringLiteral("未知"));

    // A new figure shows in the memory sector at the next tick, without anything else
    // happening on the editor.
    const double s = f.model->geometry().scale();
    const QPointF label = view.canvasRect().topLeft() + ringPoint(f.model->geometry(), 4, 88 * s);
    const QRect area = QRectF(label - QPointF(24 * s, 24 * s), QSizeF(48 * s, 48 * s)).toAlignedRect();
    auto sector = [&view, area] { return view.grab(area).toImage(); };
    // At rest first: two looks alike.
    QImage before;
    QTRY_VERIFY_WITH_TIMEOUT([&] {
        const QImage now = sector();
        const bool same = now == before;
        before = now;
        return same;
    }(), 10000);
    machine->usedPercent = 87;
    QTRY_VERIFY_WITH_TIMEOUT(sector() != before, 10000);
    EXPECT_EQ(SystemMonitorService::valueText(MonitorMetric::memoryUsage, *view.currentCanvas().monitorFigures),
              QStringLiteral("87%"));
}

TEST(EditorMonitor, ANewPresetsFirstPictureAlreadyHasTheFigures)
{
    // A switch to a preset with a monitor draws the incoming wheel at once: the hold (and
    // with it the first measurement) comes before that picture.
    AppConfiguration config = sampleConfiguration();
    config.wheelPresets[1].layout.slotIDs[3] = MonitorMetric(MonitorMetric::thermalState).builtInActionID();
    config.actions.append(MonitorMetric(MonitorMetric::thermalState).builtInAction());
    EditorFixture f(config);
    useMachine(f, std::make_shared<EditorMonitorMachine>(), 1000);
    WheelEditorView view(f.model.get(), WheelAppearanceSource{});
    view.resize(520, 700);
    view.show();
    ASSERT_FALSE(f.model->holdsMonitor());
    QList<const SystemMonitorSampler *> figuresAtSwitch;
    QObject::connect(f.model.get(), &WheelEditorModel::activePresetChanged, &view,
                     [&] { figuresAtSwitch << view.currentCanvas().monitorFigures; });
    AppConfiguration next = f.draft.value;
    next.activeWheelPresetID = next.wheelPresets[1].id;
    f.draft.set(next);
    ASSERT_EQ(figuresAtSwitch.size(), 1);
    EXPECT_TRUE(f.model->holdsMonitor());
    ASSERT_EQ(figuresAtSwitch.first(), &f.monitor->sampler());
    EXPECT_EQ(SystemMonitorService::valueText(MonitorMetric::thermalState, *figuresAtSwitch.first()),
              QStringLiteral("未知"));
}
