#include "model/FullBackupRestoreError.h"

QString FullBackupRestoreError::description() const
{
    return isBackupError() ? backupError().description() : fileError().description();
}
