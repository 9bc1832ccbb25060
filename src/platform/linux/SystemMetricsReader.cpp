/*
 * Reads CPU, memory, swap, disk, network, power, temperature and energy figures from the files of
 * /proc and /sys, and disk space through statvfs. Each public reading opens its files afresh and
 * keeps nothing between calls; paths are built under m_root, so another folder tree can stand in
 * for the real one. Tick, byte and energy values are running totals, so a rate takes two readings
 * and their difference. A missing source gives an empty optional, an empty list or a skipped entry
 * rather than an error.
 */
#include "platform/linux/SystemMetricsReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

constexpr quint64 kSectorBytes = 512; // /proc/diskstats counts 512-byte sectors
// The IFF_UP and IFF_LOOPBACK bits of Linux's interface flags, as the flags file of an interface
// in sysfs shows them.
constexpr unsigned kInterfaceUp = 0x1;
constexpr unsigned kInterfaceLoopback = 0x8;

// Splits a line on runs of blanks.
QList<QByteArray> fields(const QByteArray &line)
{
    return line.simplified().split(' ');
}

// Empty or malformed text gives none instead of 0, so callers can tell a missing number from a
// real zero.
std::optional<quint64> toUnsigned(const QByteArray &text)
{
    bool ok = false;
    const quint64 value = text.trimmed().toULongLong(&ok);
    return ok ? std::optional<quint64>(value) : std::nullopt;
}

std::optional<qint64> toSigned(const QByteArray &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// Entries of a sysfs class folder, sorted so that "hwmon2" comes before "hwmon10".
QStringList entriesOf(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        // Splits off the trailing digits and compares them as a number: hwmon2 becomes (hwmon, 2)
        // and sorts before (hwmon, 10). A name without digits gets -1 and so comes before its
        // numbered siblings.
        auto split = [](const QString &s) {
            int i = s.size();
            while (i > 0 && s.at(i - 1).isDigit())
                --i;
            return std::make_pair(s.left(i), i < s.size() ? s.mid(i).toLongLong() : -1LL);
        };
        return split(a) < split(b);
    });
    return names;
}

// Values of "Key:   123 kB" lines of /proc/meminfo, in bytes.
std::map<QByteArray, quint64> parseMeminfo(const QByteArray &text)
{
    std::map<QByteArray, quint64> values;
    for (const QByteArray &line : text.split('\n')) {
        const int colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QList<QByteArray> parts = fields(line.mid(colon + 1));
        if (parts.isEmpty())
            continue;
        const std::optional<quint64> number = toUnsigned(parts.at(0));
        if (!number)
            continue;
        // Lines without a unit are plain counts and keep factor 1; "16 kB" becomes 16384.
        quint64 factor = 1;
        if (parts.size() > 1 && parts.at(1).toLower() == "kb")
            factor = 1024;
        values[line.left(colon).trimmed()] = *number * factor;
    }
    return values;
}

} // namespace

SystemMetricsReader::SystemMetricsReader(QString root)
    : m_root(std::move(root))
{
    // path() adds its own slash, so trailing ones are removed: /tmp/x// becomes /tmp/x. A root of
    // "/" keeps its single character, which path() handles as a case of its own.
    while (m_root.size() > 1 && m_root.endsWith(QLatin1Char('/')))
        m_root.chop(1);
}

QString SystemMetricsReader::path(const char *relative) const
{
    if (m_root == QLatin1String("/"))
        return QLatin1Char('/') + QLatin1String(relative);
    return m_root + QLatin1Char('/') + QLatin1String(relative);
}

std::optional<QByteArray> SystemMetricsReader::readFile(const QString &path, qint64 maxBytes)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    QByteArray data;
    char buffer[8192];
    bool failed = false;
    // Reads until the end instead of asking for the size first, because files in /proc and /sys do
    // not report a useful one.
    while (data.size() < maxBytes) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            // A signal interrupted the call before any data came; the read is simply repeated.
            if (errno == EINTR)
                continue;
            failed = true;
            break;
        }
        if (n == 0)
            break;
        // The last piece is cut to fit: with a limit of 10000, a full first read of 8192 leaves
        // room for 1808 bytes.
        data.append(buffer, qMin<qint64>(n, maxBytes - data.size()));
    }
    ::close(fd);
    // What was read before an error is thrown away, so callers never parse half a file.
    if (failed)
        return std::nullopt;
    return data;
}

std::optional<QByteArray> SystemMetricsReader::readText(const QString &file) const
{
    std::optional<QByteArray> data = readFile(file, 64 * 1024);
    // sysfs values end in a newline; without trimming, comparisons such as type == "Mains" would
    // fail.
    if (data)
        *data = data->trimmed();
    return data;
}

std::optional<qint64> SystemMetricsReader::readInteger(const QString &file) const
{
    const std::optional<QByteArray> text = readText(file);
    if (!text)
        return std::nullopt;
    return toSigned(*text);
}

std::optional<SystemMetricsReader::CpuTicks> SystemMetricsReader::readCpuTicks() const
{
    const std::optional<QByteArray> text = readFile(path("proc/stat"));
    if (!text)
        return std::nullopt;
    for (const QByteArray &line : text->split('\n')) {
        const QList<QByteArray> parts = fields(line);
        // The exact match picks the line that sums all processors and passes over cpu0, cpu1 and
        // so on.
        if (parts.isEmpty() || parts.at(0) != "cpu")
            continue;
        // cpu user nice system idle [iowait irq softirq steal guest guest_nice]
        // guest time is already part of user time, so it is not added again.
        if (parts.size() < 5)
            return std::nullopt;
        // Columns the line does not have stay 0, so a short line with only the first four still
        // works. A column that is there but is no number fails the whole reading.
        double column[8] = {};
        for (int i = 0; i < 8 && i + 1 < parts.size(); ++i) {
            const std::optional<quint64> v = toUnsigned(parts.at(i + 1));
            if (!v)
                return std::nullopt;
            column[i] = double(*v);
        }
        CpuTicks ticks;
        ticks.user = column[0];
        ticks.nice = column[1];
        // Interrupt and stolen time count as system, waiting for I/O as idle. For "cpu 100 5 40
        // 800 20 1 2 3" that gives system 40+1+2+3 = 46 and idle 800+20 = 820.
        ticks.system = column[2] + column[5] + column[6] + column[7];
        ticks.idle = column[3] + column[4];
        return ticks;
    }
    return std::nullopt;
}

std::optional<SystemMetricsReader::Memory> SystemMetricsReader::readMemory() const
{
    const std::optional<QByteArray> text = readFile(path("proc/meminfo"));
    if (!text)
        return std::nullopt;
    const auto values = parseMeminfo(*text);
    const auto total = values.find("MemTotal");
    const auto available = values.find("MemAvailable");
    // Both keys are required. MemAvailable is the kernel's own estimate, which includes cache it
    // can reclaim; MemFree would be far lower and is not used as a substitute.
    if (total == values.end() || available == values.end())
        return std::nullopt;
    return Memory{total->second, available->second};
}

std::optional<SystemMetricsReader::Swap> SystemMetricsReader::readSwap() const
{
    const std::optional<QByteArray> text = readFile(path("proc/meminfo"));
    if (!text)
        return std::nullopt;
    const auto values = parseMeminfo(*text);
    const auto total = values.find("SwapTotal");
    const auto free = values.find("SwapFree");
    // A machine without swap still lists both keys with 0, so the result is then a Swap of zeros
    // and not none. Check the total before dividing by it.
    if (total == values.end() || free == values.end())
        return std::nullopt;
    return Swap{total->second, free->second};
}

std::optional<SystemMetricsReader::DiskSpace> SystemMetricsReader::readDiskSpace() const
{
    struct statvfs info{};
    if (::statvfs(QFile::encodeName(m_root).constData(), &info) != 0)
        return std::nullopt;
    // statvfs counts blocks in units of f_frsize; f_bsize steps in only where that is 0.
    const quint64 unit = info.f_frsize ? info.f_frsize : info.f_bsize;
    // The counts are widened before multiplying, so large disks do not overflow where the block
    // type has 32 bits. The order is total, free, and free for ordinary users, which leaves out
    // the blocks reserved for root.
    return DiskSpace{quint64(info.f_blocks) * unit, quint64(info.f_bfree) * unit,
                     quint64(info.f_bavail) * unit};
}

std::optional<SystemMetricsReader::ByteTotals> SystemMetricsReader::readNetworkTotals() const
{
    const std::optional<QByteArray> text = readFile(path("proc/net/dev"));
    if (!text)
        return std::nullopt;
    ByteTotals totals;
    for (const QByteArray &line : text->split('\n')) {
        const int colon = line.indexOf(':');
        if (colon <= 0)
            continue; // the two header lines
        const QByteArray name = line.left(colon).trimmed();
        if (name.isEmpty() || name == "lo")
            continue;
        const QString flagsPath = path("sys/class/net/") + QString::fromUtf8(name) + QStringLiteral("/flags");
        // Without a readable flags file the interface is counted. One that goes down drops out of
        // the sum, so a total can be smaller than the one before it.
        if (const std::optional<QByteArray> flags = readText(flagsPath)) {
            bool ok = false;
            // Base 0 accepts the 0x prefix. 0x1003 has the up bit and is counted; 0x1002 lacks it
            // and is skipped.
            const unsigned bits = flags->toUInt(&ok, 0);
            if (ok && (!(bits & kInterfaceUp) || (bits & kInterfaceLoopback)))
                continue;
        }
        // bytes packets errs drop fifo frame compressed multicast | bytes ...
        const QList<QByteArray> parts = fields(line.mid(colon + 1));
        // Received bytes are field 0 and sent bytes field 8, so nine fields are the least that
        // will do.
        if (parts.size() < 9)
            continue;
        const std::optional<quint64> in = toUnsigned(parts.at(0));
        const std::optional<quint64> out = toUnsigned(parts.at(8));
        if (!in || !out)
            continue;
        totals.first += *in;
        totals.second += *out;
    }
    return totals;
}

std::optional<SystemMetricsReader::ByteTotals> SystemMetricsReader::readDiskTotals() const
{
    const std::optional<QByteArray> text = readFile(path("proc/diskstats"));
    if (!text)
        return std::nullopt;
    ByteTotals totals;
    for (const QByteArray &line : text->split('\n')) {
        // major minor name reads merged sectors-read ms writes merged sectors-written ...
        const QList<QByteArray> parts = fields(line);
        if (parts.size() < 10)
            continue;
        QString name = QString::fromUtf8(parts.at(2));
        name.replace(QLatin1Char('/'), QLatin1Char('!')); // how /sys/block spells it
        // A name starting with a dot could lead out of sys/block once it is put into the path
        // below.
        if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
            continue;
        const QString device = path("sys/block/") + name + QStringLiteral("/device");
        // Only whole disks backed by a device are counted. Partitions have no entry directly in
        // sys/block, and loop or mapped devices have no device link; their traffic would otherwise
        // be added again on top of the disk's.
        if (!QFileInfo::exists(device))
            continue;
        const std::optional<quint64> read = toUnsigned(parts.at(5));
        const std::optional<quint64> written = toUnsigned(parts.at(9));
        if (read && *read >= 1)
            totals.first += *read * kSectorBytes;
        if (written && *written >= 1)
            totals.second += *written * kSectorBytes;
    }
    return totals;
}

SystemMetricsReader::PowerSupplies SystemMetricsReader::readPowerSupplies() const
{
    PowerSupplies result;
    const QString folder = path("sys/class/power_supply");
    for (const QString &name : entriesOf(folder)) {
        const QString base = folder + QLatin1Char('/') + name + QLatin1Char('/');
        const QByteArray type = readText(base + QStringLiteral("type")).value_or(QByteArray());
        if (type == "Mains" || type == "USB") {
            // The first adapter that is online and reports a positive voltage wins; later ones no
            // longer replace it.
            if (!result.adapterVoltageMicrovolts && readInteger(base + QStringLiteral("online")).value_or(0) == 1) {
                const std::optional<qint64> volts = readInteger(base + QStringLiteral("voltage_now"));
                if (volts && *volts > 0)
                    result.adapterVoltageMicrovolts = volts;
            }
            continue;
        }
        if (type != "Battery")
            continue;
        // Batteries of mice, keyboards and headsets say scope "Device".
        if (readText(base + QStringLiteral("scope")).value_or(QByteArray()) == "Device")
            continue;
        // A battery without this file counts as present; only an explicit 0 excludes it.
        if (readInteger(base + QStringLiteral("present")).value_or(1) == 0)
            continue;
        Battery battery;
        battery.name = name;
        // Capacity is already a percentage, hence the maximum of 100. Otherwise energy or charge
        // is used together with its own full value, so both numbers share a unit and only their
        // ratio matters. If the full value cannot be read, maxCapacity is 0 and must be checked
        // before dividing. A battery with none of the three is left out.
        if (const auto capacity = readInteger(base + QStringLiteral("capacity"))) {
            battery.currentCapacity = double(*capacity);
            battery.maxCapacity = 100;
        } else if (const auto energy = readInteger(base + QStringLiteral("energy_now"))) {
            battery.currentCapacity = double(*energy);
            battery.maxCapacity = double(readInteger(base + QStringLiteral("energy_full")).value_or(0));
        } else if (const auto charge = readInteger(base + QStringLiteral("charge_now"))) {
            battery.currentCapacity = double(*charge);
            battery.maxCapacity = double(readInteger(base + QStringLiteral("charge_full")).value_or(0));
        } else {
            continue;
        }
        battery.isCharging = readText(base + QStringLiteral("status")).value_or(QByteArray()) == "Charging";
        // These three stay empty where the driver does not offer them; many give either power or
        // current with voltage.
        battery.currentMicroamps = readInteger(base + QStringLiteral("current_now"));
        battery.voltageMicrovolts = readInteger(base + QStringLiteral("voltage_now"));
        battery.powerMicrowatts = readInteger(base + QStringLiteral("power_now"));
        result.batteries.push_back(battery);
    }
    return result;
}

const QStringList &SystemMetricsReader::cpuSensorChips()
{
    static const QStringList chips = {
        QStringLiteral("coretemp"), QStringLiteral("k10temp"), QStringLiteral("zenpower"),
        QStringLiteral("cpu_thermal"), QStringLiteral("cpu-thermal"),
    };
    return chips;
}

const QStringList &SystemMetricsReader::cpuThermalZoneTypes()
{
    // The order is a ranking: readThermalZoneCpuTemperature() tries the types from first to last,
    // so the processor package is preferred and the general ACPI zone comes last.
    static const QStringList types = {
        QStringLiteral("x86_pkg_temp"), QStringLiteral("cpu-thermal"), QStringLiteral("cpu_thermal"),
        QStringLiteral("soc_thermal"), QStringLiteral("acpitz"),
    };
    return types;
}

std::optional<double> SystemMetricsReader::readSensorCpuTemperature() const
{
    const QString folder = path("sys/class/hwmon");
    double sum = 0;
    int count = 0;
    for (const QString &chip : entriesOf(folder)) {
        const QString base = folder + QLatin1Char('/') + chip + QLatin1Char('/');
        const QString name = QString::fromUtf8(readText(base + QStringLiteral("name")).value_or(QByteArray()));
        if (!cpuSensorChips().contains(name))
            continue;
        struct Reading { QString label; double celsius; };
        std::vector<Reading> readings;
        const QStringList inputs = QDir(base).entryList({QStringLiteral("temp*_input")}, QDir::Files | QDir::System);
        for (const QString &input : inputs) {
            const std::optional<qint64> milli = readInteger(base + input);
            if (!milli)
                continue;
            // Sensors report thousandths of a degree: 45000 is 45.0. Values of 0 or below and of
            // 130 or above are taken for a sensor that is not working and left out.
            const double celsius = double(*milli) / 1000.0;
            if (!(celsius > 0 && celsius < 130))
                continue;
            // temp1_input has its name in temp1_label. A sensor without one gets an empty label
            // and still counts.
            QString label = input;
            label.replace(QStringLiteral("_input"), QStringLiteral("_label"));
            readings.push_back({QString::fromUtf8(readText(base + label).value_or(QByteArray())), celsius});
        }
        // AMD chips may offer the die temperature next to a control value with an offset;
        // the die temperature is the one to show when it is there.
        const bool hasDie = std::any_of(readings.begin(), readings.end(), [](const Reading &r) {
            return r.label.compare(QLatin1String("Tdie"), Qt::CaseInsensitive) == 0;
        });
        for (const Reading &r : readings) {
            if (hasDie && r.label.compare(QLatin1String("Tdie"), Qt::CaseInsensitive) != 0)
                continue;
            // The result is the plain mean over all accepted readings of all chips, so a chip with
            // more sensors weighs more. If a chip gives Tdie 60 and another value 70, only the 60
            // enters.
            sum += r.celsius;
            ++count;
        }
    }
    if (count == 0)
        return std::nullopt;
    return sum / count;
}

std::optional<double> SystemMetricsReader::readThermalZoneCpuTemperature() const
{
    const QString folder = path("sys/class/thermal");
    // The zones are collected first because the search goes by type and not by folder: an
    // x86_pkg_temp in thermal_zone2 is preferred to an acpitz in thermal_zone0. Within one type
    // the lower zone number comes first.
    std::vector<std::pair<QString, QString>> zones; // type, folder
    for (const QString &entry : entriesOf(folder)) {
        if (!entry.startsWith(QLatin1String("thermal_zone")))
            continue;
        const QString base = folder + QLatin1Char('/') + entry + QLatin1Char('/');
        zones.emplace_back(QString::fromUtf8(readText(base + QStringLiteral("type")).value_or(QByteArray())), base);
    }
    for (const QString &wanted : cpuThermalZoneTypes()) {
        for (const auto &[type, base] : zones) {
            if (type != wanted)
                continue;
            const std::optional<qint64> milli = readInteger(base + QStringLiteral("temp"));
            if (!milli)
                continue;
            const double celsius = double(*milli) / 1000.0;
            // An unreadable or implausible zone does not end the search; the next zone or type
            // gets its turn.
            if (celsius > 0 && celsius < 130)
                return celsius;
        }
    }
    return std::nullopt;
}

std::optional<SystemMetricsReader::ThermalLevel> SystemMetricsReader::readThermalLevel() const
{
    const QString folder = path("sys/class/thermal");
    // Stays empty until some zone has a readable temperature and a usable trip point, so "not
    // known" differs from Nominal.
    std::optional<ThermalLevel> level;
    for (const QString &entry : entriesOf(folder)) {
        if (!entry.startsWith(QLatin1String("thermal_zone")))
            continue;
        const QString base = folder + QLatin1Char('/') + entry + QLatin1Char('/');
        const std::optional<qint64> temp = readInteger(base + QStringLiteral("temp"));
        if (!temp)
            continue;
        // Trip points are numbered from 0 without gaps, so the first one with no type file ends
        // the loop.
        for (int i = 0;; ++i) {
            const QString trip = base + QStringLiteral("trip_point_%1_").arg(i);
            const std::optional<QByteArray> type = readText(trip + QStringLiteral("type"));
            if (!type)
                break;
            const std::optional<qint64> tripTemp = readInteger(trip + QStringLiteral("temp"));
            // A threshold of 0 or below would count as reached at any normal temperature, so it is
            // passed over.
            if (!tripTemp || *tripTemp <= 0)
                continue;
            ThermalLevel reached = Nominal;
            // Both values are in thousandths of a degree. At 72000, an active trip at 60000 gives
            // Fair, a passive one at 70000 Serious and a critical one at 100000 Nominal; the
            // highest, Serious, is kept.
            if (*temp >= *tripTemp) {
                if (*type == "active")
                    reached = Fair;
                else if (*type == "passive")
                    reached = Serious;
                else if (*type == "hot" || *type == "critical")
                    reached = Critical;
            }
            // Keeps the worst level over all zones, which needs the ThermalLevel values to rise
            // with severity.
            if (!level || reached > *level)
                level = reached;
        }
    }
    return level;
}

std::vector<SystemMetricsReader::EnergyCounter> SystemMetricsReader::readEnergyCounters() const
{
    const QString folder = path("sys/class/powercap");
    std::vector<EnergyCounter> platform;
    std::vector<EnergyCounter> packages;
    for (const QString &zone : entriesOf(folder)) {
        // Top-level zones only ("intel-rapl:0"); sub-zones ("intel-rapl:0:0") are parts
        // of their package and would be counted twice.
        if (zone.count(QLatin1Char(':')) != 1)
            continue;
        const QString base = folder + QLatin1Char('/') + zone + QLatin1Char('/');
        const QByteArray name = readText(base + QStringLiteral("name")).value_or(QByteArray());
        const bool isPlatform = name == "psys";
        if (!isPlatform && !name.startsWith("package"))
            continue;
        const std::optional<qint64> energy = readInteger(base + QStringLiteral("energy_uj"));
        // A counter that may not be read is skipped, so the list can be empty even where zones
        // exist.
        if (!energy || *energy < 0)
            continue;
        // The counter starts again from 0 after its maximum range, which is why the range goes
        // along with it. A range of 0 means it is not known.
        EnergyCounter counter{zone, quint64(*energy),
                              quint64(qMax<qint64>(0, readInteger(base + QStringLiteral("max_energy_range_uj")).value_or(0)))};
        (isPlatform ? platform : packages).push_back(counter);
    }
    // The psys counter covers the whole platform including the packages, so the two kinds are
    // never returned together; summing them would count the packages twice.
    return platform.empty() ? packages : platform;
}
