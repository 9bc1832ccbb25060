#pragma once
// Why a full backup could not be restored: the backup itself does not fit (its version,
// duplicate profiles), or writing its files failed (after every file was put back, or,
// when putting back failed too, the error says so).
#include "model/AtomicFileStoreError.h"
#include "model/KestavonFullBackupError.h"

#include <QString>
#include <variant>

class FullBackupRestoreError
{
public:
    FullBackupRestoreError(const KestavonFullBackupError &error) : m_error(error) {}
    FullBackupRestoreError(const AtomicFileStoreError &error) : m_error(error) {}

    bool isBackupError() const { return m_error.index() == 0; }
    bool isFileError() const { return m_error.index() == 1; }
    // Only valid for the matching case.
    const KestavonFullBackupError &backupError() const { return std::get<0>(m_error); }
    const AtomicFileStoreError &fileError() const { return std::get<1>(m_error); }

    QString description() const;

private:
    std::variant<KestavonFullBackupError, AtomicFileStoreError> m_error;
};
