// The sector label's frame: everything the label draws lies inside it (paint clips to it).
#include "actions/SystemMonitorService.h"
#include "model/MonitorMetric.h"
#include "wheel/WheelMonitorSectorView.h"
#include "wheel/WheelSectorLabel.h"

#include <gtest/gtest.h>

namespace {

QRectF frameAround(const WheelSectorLabel &label)
{
    const QSizeF size = label.frameSize();
    return QRectF(-size.width() / 2, -size.height() / 2, size.width(), size.height());
}

} // namespace

TEST(WheelSectorLabel, MonitorFrameHoldsEmblemAndEveryValueLine)
{
    const SystemMonitorSampler &sampler = SystemMonitorService::shared().sampler();
    for (const MonitorMetric metric : MonitorMetric::allCases()) {
        for (const int count : {4, 8, 12}) {
            for (const double scale : {1.0, 1.5}) {
                WheelSectorLabel label;
                label.content = WheelSlotContent::action(metric.builtInAction());
                label.sectorCount = count;
                label.contentScale = scale;
                ASSERT_TRUE(label.isMonitor());
                const WheelMonitorSectorView::Layout layout
                    = WheelMonitorSectorView::layout(WheelMonitorSectorView::optionsFor(label, false), sampler);
                const QRectF frame = frameAround(label).adjusted(-0.01, -0.01, 0.01, 0.01);
                SCOPED_TRACE(metric.rawValue().toStdString() + " sectors " + std::to_string(count)
                             + " scale " + std::to_string(scale));
                EXPECT_TRUE(frame.contains(layout.emblem)) << "emblem cut";
                // The value's height holds every line (rates take two).
                EXPECT_TRUE(frame.top() <= layout.value.top() && frame.bottom() >= layout.value.bottom())
                    << "value cut: frame " << frame.top() << ".." << frame.bottom() << ", value "
                    << layout.value.top() << ".." << layout.value.bottom();
            }
        }
    }
}
