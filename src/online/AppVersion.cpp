/*
 * Reads the program's version from the bundle information and compares versions. isVersionNewer
 * decides by the dotted version first and by the build number only on a tie or without a target
 * version. Unreadable numbers count as 0 throughout, so odd text from a notice gives an answer
 * instead of an error.
 */
#include "online/AppVersion.h"

#include <QRegularExpression>

#include <optional>

#include "model/BundleInfo.h"

QString AppVersionInfo::displayText() const
{
    return shortVersion + QStringLiteral(" (") + build + QLatin1Char(')');
}

AppVersionInfo appVersionInfo(const QVariantMap &info)
{
    auto text = [&info](const char *key) {
        const QVariant v = info.value(QString::fromLatin1(key));
        // A missing key gives an invalid QVariant, so it ends up as "0" just like a value of
        // another type.
        return v.typeId() == QMetaType::QString ? v.toString() : QStringLiteral("0");
    };
    return {text("CFBundleShortVersionString"), text("CFBundleVersion")};
}

AppVersionInfo appVersionInfo()
{
    return appVersionInfo(BundleInfo::mainBundleInfoDictionary());
}

namespace {
// An optional sign, then decimal digits, nothing else.
std::optional<qint64> readDecimal(const QString &piece)
{
    static const QRegularExpression re(QStringLiteral("^[+-]?[0-9]+$"));
    if (!re.match(piece).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 v = piece.toLongLong(&ok);
    // Digits too large for 64 bits pass the pattern but fail here, and the callers then use 0.
    return ok ? std::optional<qint64>(v) : std::nullopt;
}
} // namespace

QList<qint64> parseVersionComponents(const QString &text)
{
    QList<qint64> list;
    // Empty pieces vanish while unreadable ones keep their place as 0: "1..2" gives 1, 2 but
    // "1.x.2" gives 1, 0, 2.
    const QStringList pieces = text.trimmed().split(QLatin1Char('.'), Qt::SkipEmptyParts);
    for (const QString &p : pieces)
        list.append(readDecimal(p).value_or(0));
    return list;
}

int compareVersions(const QString &a, const QString &b)
{
    const QList<qint64> pa = parseVersionComponents(a);
    const QList<qint64> pb = parseVersionComponents(b);
    const qsizetype n = std::max(pa.size(), pb.size());
    for (qsizetype i = 0; i < n; ++i) {
        // The shorter version is filled up with zeros, so "1.2" equals "1.2.0". Pieces compare as
        // numbers, which puts 1.10 above 1.9.
        const qint64 x = i < pa.size() ? pa.at(i) : 0;
        const qint64 y = i < pb.size() ? pb.at(i) : 0;
        if (x != y)
            return x > y ? 1 : -1;
    }
    return 0;
}

qint64 parseBuildNumber(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    return readDecimal(t).value_or(0);
}

bool isVersionNewer(const QString &currentVersion, const QString &currentBuild,
                    const QString &targetVersion, const QString &targetBuild)
{
    const QString target = targetVersion.trimmed();
    if (!target.isEmpty()) {
        const int c = compareVersions(target, currentVersion);
        // A differing version settles it whatever the builds are: target 1.1 build 99 is not newer
        // than 1.2 build 5.
        if (c != 0)
            return c == 1;
    }
    // Reached with equal versions or a blank target. For 1.2 build 5 against 1.2.0 build 7 this
    // gives 5 < 7, so the target is newer; equal builds give false.
    return parseBuildNumber(currentBuild) < parseBuildNumber(targetBuild);
}
