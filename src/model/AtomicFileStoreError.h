#pragma once
// Errors of the atomic file store's loads and batch writes.
#include "model/FileError.h"

#include <QString>

class AtomicFileStoreError
{
public:
    enum class Kind {
        filesNotFound,              // neither the file nor its backup copy could be read
        primaryAndBackupUnreadable, // something was read but nothing decoded
        fileUnreadable,             // the file is there but cannot be read, no backup copy
        recoveryFailed,             // the backup decoded but putting it in place failed
        batchRecoveryFailed,        // a batch write failed and so did putting files back
        batchCompletedInstead,      // a start could not put a batch back and carried it through
        batchPartlyPutBack,         // nor through: each file it could is back, the others emptied
        writeFailed,                // a batch write failed and every file was put back
    };

    static AtomicFileStoreError filesNotFound(const QString &primary, const QString &backup);
    static AtomicFileStoreError primaryAndBackupUnreadable(const QString &primary,
                                                           const QString &backup);
    static AtomicFileStoreError fileUnreadable(const QString &primary, const QString &backup,
                                               const QString &reason);
    static AtomicFileStoreError recoveryFailed(const QString &primary, const QString &backup,
                                               const QString &reason);
    static AtomicFileStoreError batchRecoveryFailed(const QString &reason);
    // The reason is the whole text: what was found and that the batch took effect.
    static AtomicFileStoreError batchCompletedInstead(const QString &reason);
    static AtomicFileStoreError batchPartlyPutBack(const QString &reason);
    static AtomicFileStoreError writeFailed(const FileError &error);

    Kind kind() const { return m_kind; }
    QString primary() const { return m_primary; }
    QString backup() const { return m_backup; }
    QString reason() const { return m_reason; }
    // The underlying write error of writeFailed.
    FileError fileError() const { return m_fileError; }

    QString description() const;

private:
    Kind m_kind = Kind::filesNotFound;
    QString m_primary;
    QString m_backup;
    QString m_reason;
    FileError m_fileError;
};
