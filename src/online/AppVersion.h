#pragma once
#include <QList>
#include <QString>
#include <QVariantMap>

// Which version of the program is running and whether an announced version is newer.
struct AppVersionInfo
{
    QString shortVersion;  // "CFBundleShortVersionString", "0" when missing
    QString build;         // "CFBundleVersion", "0" when missing

    // "1.4.2 (57)": the form the usage reports carry.
    QString displayText() const;
};

AppVersionInfo appVersionInfo();
AppVersionInfo appVersionInfo(const QVariantMap &info);

// "2..1" reads as 2, 1; a piece that is not a decimal integer counts as 0.
QList<qint64> parseVersionComponents(const QString &text);
// -1, 0 or 1; missing components count as 0 (1.2 equals 1.2.0).
int compareVersions(const QString &a, const QString &b);
// The trimmed text as a decimal integer, 0 when it does not read.
qint64 parseBuildNumber(const QString &text);
bool isVersionNewer(const QString &currentVersion, const QString &currentBuild,
                    const QString &targetVersion, const QString &targetBuild);
