// The sector label's frame: everything the label draws lies inside it (paint clips to it);
// a label of any length is laid out from the part that can show.
#include "actions/SystemMonitorService.h"
#include "model/MonitorMetric.h"
#include "wheel/WheelGeometry.h"
#include "wheel/WheelLabelHoverTooltip.h"
#include "wheel/WheelMonitorSectorView.h"
#include "wheel/WheelSectorLabel.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QUuid>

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

// A monitor label given no figures shows nothing measured: its thermal state is not
// known, never "normal".
TEST(WheelSectorLabel, AMonitorWithoutFiguresShowsNoMeasuredState)
{
    auto painted = [](const SystemMonitorSampler *figures) {
        WheelSectorLabel label;
        label.content = WheelSlotContent::action(MonitorMetric(MonitorMetric::thermalState).builtInAction());
        label.sectorCount = 8;
        label.monitorFigures = figures;
        QImage image(120, 120, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        label.paint(p, QPointF(60, 60), false, 0);
        return image;
    };
    SystemMonitorSampler unknown(nullptr), nominal(nullptr);
    unknown.thermalState = SystemMonitorSampler::thermalUnknown;
    nominal.thermalState = SystemMonitorSampler::thermalNominal;
    ASSERT_NE(painted(&unknown), painted(&nominal));
    EXPECT_EQ(painted(nullptr), painted(&unknown));
}

// A label of any stored length (a preset file can carry one of a million characters) is
// laid out from its start only: it shows as much as fits, ends in "…", and paints.
TEST(WheelSectorLabel, AStoredLabelOfAnyLengthShowsItsStartAndAnEllipsis)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // one character, two UTF-16 units
    const struct
    {
        const char *what;
        QString label;
    } rows[] = {
        {"one unbroken run", QString(1'000'000, QLatin1Char('W'))},
        {"short words", QStringLiteral("ab cd ").repeated(170'000)},
        {"CJK", QStringLiteral("轮盘动作").repeated(100'000)},
        {"characters outside the BMP", emoji.repeated(300'001)},
    };
    for (const auto &row : rows) {
        for (const bool folderRing : {false, true}) {
            SCOPED_TRACE(testing::Message() << row.what << (folderRing ? " in the folder ring" : " in the main ring"));
            ActionItem action;
            action.id = QUuid::createUuid();
            action.type = ActionType::text;
            action.label = row.label;
            WheelSectorLabel label;
            label.content = WheelSlotContent::action(action);
            label.sectorCount = 8;
            if (folderRing)
                label.labelMidRadius = 170;
            const WheelSectorLabel::TextLayout text = label.layoutText();
            ASSERT_FALSE(text.lines.isEmpty());
            EXPECT_LE(text.lines.size(), folderRing ? 1 : 2);
            EXPECT_TRUE(text.lines.last().trimmed().endsWith(QChar(0x2026))) << text.lines.last().toStdString();
            EXPECT_TRUE(row.label.startsWith(text.lines.first().chopped(text.lines.size() == 1 ? 1 : 0)));
            for (const QString &line : text.lines)
                EXPECT_FALSE(line.isEmpty() || line.back().isHighSurrogate()) << "a character split in two";
            QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            label.paint(painter, QPointF(100, 100), false, 0);
        }
    }
}

TEST(WheelGeometry, ShownTextCutsOnlyWhatCanNeverShow)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    const struct
    {
        QString text;
        qsizetype limit;
        QString shown;
    } rows[] = {
        {QStringLiteral("abc"), 3, QStringLiteral("abc")},
        {QStringLiteral("abcd"), 3, QStringLiteral("abc…")},
        {QStringLiteral("ab") + emoji, 3, QStringLiteral("ab…")}, // never half a character
        {emoji + emoji, 2, emoji + QStringLiteral("…")},
        {QString(), 3, QString()},
    };
    for (const auto &row : rows)
        EXPECT_EQ(WheelGeometry::shownText(row.text, row.limit), row.shown) << row.text.toStdString();
}

// The bubble that shows a cut label in full stays a bubble beside the wheel for a label of
// any length: at most its line limit, the last line cut with "…".
TEST(WheelLabelHoverTooltip, AHugeLabelKeepsTheBubbleToItsLineLimit)
{
    const QString words = QStringLiteral("轮盘 动作 ");
    for (const QString &text : {QString(100'000, QLatin1Char('W')), words.repeated(20'000)}) {
        WheelLabelHoverTooltip tooltip{text, 168};
        const QSizeF size = tooltip.size();
        const double lineHeight = QFontMetricsF(WheelGeometry::systemFont(13, QFont::Medium)).height();
        EXPECT_LE(size.width(), 168 + 16 + 0.5);
        EXPECT_LE(size.height(), WheelLabelHoverTooltip::maxLines * lineHeight + 16 + 0.5);
        QImage image(260, 260, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        tooltip.paint(painter, QPointF(130, 130), false);
    }
    // A label that fits in the lines is shown whole.
    WheelLabelHoverTooltip shortOne{QStringLiteral("一个稍长一些的动作名称"), 168};
    EXPECT_LT(shortOne.size().height(), 3 * QFontMetricsF(WheelGeometry::systemFont(13, QFont::Medium)).height() + 16);
}
