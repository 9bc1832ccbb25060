/*
 * Keeps the fixed texts and ids of the system metrics in one table and answers every lookup from
 * it. A metric's enum value is its row index, so the getters read a row directly, while
 * fromRawValue() searches the rows and casts the index back. builtInAction() puts the columns
 * together into a ready monitor action.
 */
#include "model/MonitorMetric.h"

#include "model/ActionItem.h"

namespace {
// One metric. The titles are UTF-16 because they hold Chinese text; the other columns are plain
// ASCII and are read as Latin-1.
struct Row {
    const char *raw;
    const char *symbol;
    const char16_t *title;
    const char16_t *longTitle;
    const char *actionID;
};
// The rows must stay in the order of MonitorMetric::Value: diskIO is value 5 and so reads
// kRows[5]. The ids do not follow that order, so they cannot be worked out from the index.
const Row kRows[] = {
    {"cpuUsage", "cpu", u"CPU", u"CPU 使用率", "A1000001-0000-4000-8000-000000000001"},
    {"memoryUsage", "memorychip", u"内存", u"内存使用率", "A1000001-0000-4000-8000-000000000002"},
    {"cpuTemperature", "thermometer.medium", u"温度", u"设备温度", "A1000001-0000-4000-8000-000000000005"},
    {"thermalState", "flame", u"散热", u"系统散热状态", "A1000001-0000-4000-8000-000000000008"},
    {"networkTraffic", "arrow.up.arrow.down.circle", u"网速", u"网络速度",
     "A1000001-0000-4000-8000-000000000003"},
    {"diskIO", "internaldrive", u"读写", u"磁盘读写速度", "A1000001-0000-4000-8000-000000000010"},
    {"diskSpace", "externaldrive", u"磁盘", u"系统磁盘占用", "A1000001-0000-4000-8000-000000000007"},
    {"swapUsage", "arrow.left.arrow.right.square", u"交换", u"交换内存占用",
     "A1000001-0000-4000-8000-000000000009"},
    {"batteryLevel", "battery.100", u"电池", u"电池电量和充电功率", "A1000001-0000-4000-8000-000000000006"},
    {"systemPower", "bolt.fill", u"功耗", u"系统总功耗", "A1000001-0000-4000-8000-000000000011"},
};
// Must match both the rows and the enum values. Too small a count would hide the last metrics from
// the searches and lists; too large a one would read past the table.
constexpr int kCount = 10;
} // namespace

QString MonitorMetric::rawValue() const
{
    return QString::fromLatin1(kRows[m_value].raw);
}

std::optional<MonitorMetric> MonitorMetric::fromRawValue(QStringView raw)
{
    for (int i = 0; i < kCount; ++i) {
        // The comparison is exact and case-sensitive.
        if (raw == QLatin1String(kRows[i].raw))
            return MonitorMetric(static_cast<Value>(i));
    }
    return std::nullopt;
}

const QList<MonitorMetric> &MonitorMetric::allCases()
{
    static const QList<MonitorMetric> all = [] {
        QList<MonitorMetric> l;
        for (int i = 0; i < kCount; ++i)
            l.append(MonitorMetric(static_cast<Value>(i)));
        return l;
    }();
    return all;
}

MonitorMetric MonitorMetric::fromContent(const std::optional<QString> &content)
{
    if (!content)
        return cpuUsage;
    // No row holds these two names, so without this test they would end up as cpuUsage.
    if (*content == QLatin1String("networkDownload") || *content == QLatin1String("networkUpload"))
        return networkTraffic;
    return fromRawValue(*content).value_or(cpuUsage);
}

QString MonitorMetric::symbolName() const
{
    return QString::fromLatin1(kRows[m_value].symbol);
}

QString MonitorMetric::shortTitle() const
{
    return QString::fromUtf16(kRows[m_value].title);
}

QString MonitorMetric::title() const
{
    return QString::fromUtf16(kRows[m_value].longTitle);
}

QUuid MonitorMetric::builtInActionID() const
{
    // The ids are parsed once, on the first call, and shared afterwards.
    static const QList<QUuid> ids = [] {
        QList<QUuid> l;
        for (int i = 0; i < kCount; ++i)
            l.append(QUuid::fromString(QLatin1String(kRows[i].actionID)));
        return l;
    }();
    return ids.at(m_value);
}

ActionItem MonitorMetric::builtInAction() const
{
    ActionItem a;
    a.id = builtInActionID();
    a.type = ActionType::monitor;
    a.label = shortTitle();
    // The raw value is what fromContent() reads, so the action leads back to this same metric.
    a.content = rawValue();
    a.icon = symbolName();
    return a;
}
