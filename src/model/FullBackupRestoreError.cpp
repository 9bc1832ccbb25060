#include "model/FullBackupRestoreError.h"

QString FullBackupRestoreError::description() const
{
    if (isBackupError())
        return backupError().description();
    // The user must know what is on disk now: after a complete rollback, the old state.
    if (fileError().kind() == AtomicFileStoreError::Kind::writeFailed)
        return fileError().description() + QStringLiteral("。配置文件均保持恢复前的内容。");
    return fileError().description();
}
