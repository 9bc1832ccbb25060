#pragma once
// The failures of the full local backup's own format and of collecting it.
#include <QString>

class KestavonFullBackupError
{
public:
    enum class Kind {
        unsupportedVersion, // a version other than 1
        profileUnavailable, // an application profile's file could not be loaded
        invalidFormat,      // not a Kestavon backup (or not a consistent one)
        fileTooLarge,       // more bytes than a restore reads (maximumJSONFileBytes)
    };

    static KestavonFullBackupError unsupportedVersion(qint64 version);
    static KestavonFullBackupError profileUnavailable(const QString &displayName);
    static KestavonFullBackupError invalidFormat();
    static KestavonFullBackupError fileTooLarge();

    Kind kind() const { return m_kind; }
    qint64 version() const { return m_version; }
    QString displayName() const { return m_displayName; }

    QString description() const;

    bool operator==(const KestavonFullBackupError &) const = default;

private:
    Kind m_kind = Kind::invalidFormat;
    qint64 m_version = 0;
    QString m_displayName;
};
