#include "model/AtomicFileStoreError.h"

#include <QFileInfo>

AtomicFileStoreError AtomicFileStoreError::filesNotFound(const QString &primary, const QString &backup)
{
    AtomicFileStoreError e;
    e.m_kind = Kind::filesNotFound;
    e.m_primary = primary;
    e.m_backup = backup;
    return e;
}

AtomicFileStoreError AtomicFileStoreError::primaryAndBackupUnreadable(const QString &primary,
                                                                      const QString &backup)
{
    AtomicFileStoreError e = filesNotFound(primary, backup);
    e.m_kind = Kind::primaryAndBackupUnreadable;
    return e;
}

AtomicFileStoreError AtomicFileStoreError::fileUnreadable(const QString &primary, const QString &backup,
                                                          const QString &reason)
{
    AtomicFileStoreError e = filesNotFound(primary, backup);
    e.m_kind = Kind::fileUnreadable;
    e.m_reason = reason;
    return e;
}

AtomicFileStoreError AtomicFileStoreError::recoveryFailed(const QString &primary,
                                                          const QString &backup,
                                                          const QString &reason)
{
    AtomicFileStoreError e = filesNotFound(primary, backup);
    e.m_kind = Kind::recoveryFailed;
    e.m_reason = reason;
    return e;
}

AtomicFileStoreError AtomicFileStoreError::batchRecoveryFailed(const QString &reason)
{
    AtomicFileStoreError e;
    e.m_kind = Kind::batchRecoveryFailed;
    e.m_reason = reason;
    return e;
}

AtomicFileStoreError AtomicFileStoreError::batchCompletedInstead(const QString &reason)
{
    AtomicFileStoreError e = batchRecoveryFailed(reason);
    e.m_kind = Kind::batchCompletedInstead;
    return e;
}

AtomicFileStoreError AtomicFileStoreError::batchPartlyPutBack(const QString &reason)
{
    AtomicFileStoreError e = batchRecoveryFailed(reason);
    e.m_kind = Kind::batchPartlyPutBack;
    return e;
}

AtomicFileStoreError AtomicFileStoreError::writeFailed(const FileError &error)
{
    AtomicFileStoreError e;
    e.m_kind = Kind::writeFailed;
    e.m_fileError = error;
    e.m_primary = error.path();
    return e;
}

QString AtomicFileStoreError::description() const
{
    const QString name = QFileInfo(m_primary).fileName();
    switch (m_kind) {
    case Kind::filesNotFound:
        return QStringLiteral("尚未创建 ") + name + QStringLiteral("。");
    case Kind::primaryAndBackupUnreadable:
        return QStringLiteral("无法读取 ") + name + QStringLiteral(" 及其备份，已保留原文件。");
    case Kind::fileUnreadable:
        return QStringLiteral("无法读取 ") + name + QStringLiteral("（") + m_reason
               + QStringLiteral("），也没有可用的备份，已保留原文件。");
    case Kind::recoveryFailed:
        return QStringLiteral("恢复 ") + name + QStringLiteral(" 失败：") + m_reason;
    case Kind::batchRecoveryFailed:
        return QStringLiteral("恢复完整配置备份失败：") + m_reason;
    case Kind::batchCompletedInstead:
    case Kind::batchPartlyPutBack:
        return m_reason;
    case Kind::writeFailed:
        return m_fileError.description();
    }
    return QString();
}
