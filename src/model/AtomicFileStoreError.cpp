/*
 * Builds the Chinese message for a store error from its kind, adding the primary file's name, the
 * stored reason or the wrapped write error's own text.
 */
#include "model/AtomicFileStoreError.h"

#include <QFileInfo>

QString AtomicFileStoreError::description() const
{
    // Empty for the batch recovery kinds, whose factories pass no path; their cases leave it out.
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
    // m_reason is empty for this kind.
    case Kind::writeFailed:
        return m_fileError.description();
    }
    // Every kind returns above; with no default label, compilers can warn when a new one lacks a
    // case.
    return QString();
}
