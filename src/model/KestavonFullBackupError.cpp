/*
 * Builds the failures of the local backup and words each one in Chinese. Each factory starts from
 * a default object and, where needed, sets the kind and the one detail its sentence uses;
 * description() then picks the sentence from the kind.
 */
#include "model/KestavonFullBackupError.h"

#include "model/JsonFileLimits.h"
#include "model/TextBounds.h"

KestavonFullBackupError KestavonFullBackupError::unsupportedVersion(qint64 version)
{
    KestavonFullBackupError e;
    e.m_kind = Kind::unsupportedVersion;
    e.m_version = version;
    return e;
}

KestavonFullBackupError KestavonFullBackupError::profileUnavailable(const QString &displayName)
{
    KestavonFullBackupError e;
    e.m_kind = Kind::profileUnavailable;
    e.m_displayName = displayName;
    return e;
}

KestavonFullBackupError KestavonFullBackupError::invalidFormat()
{
    // The default kind in the class is already invalidFormat, so changing that default would
    // change what this returns.
    return KestavonFullBackupError();
}

KestavonFullBackupError KestavonFullBackupError::fileTooLarge()
{
    KestavonFullBackupError e;
    e.m_kind = Kind::fileTooLarge;
    return e;
}

QString KestavonFullBackupError::description() const
{
    switch (m_kind) {
    case Kind::unsupportedVersion:
        return QStringLiteral("不支持的本机配置备份版本：%1。").arg(m_version);
    case Kind::profileUnavailable:
        return QStringLiteral("无法读取「%1」的应用配置，未生成不完整备份。").arg(m_displayName);
    case Kind::fileTooLarge:
        return QStringLiteral("本机配置备份超过 %1的大小上限。").arg(TextBounds::byteBoundText(maximumJSONFileBytes));
    // Leaves the switch, so the general sentence below serves this kind.
    case Kind::invalidFormat:
        break;
    }
    return QStringLiteral("无法识别的 Kestavon 本机配置备份。");
}
