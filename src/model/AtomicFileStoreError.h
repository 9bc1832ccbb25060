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

    // `primary`: the file a load read. The batch's reason is the whole text for the kinds
    // after batchRecoveryFailed: what was found and what the start made of it.
    static AtomicFileStoreError filesNotFound(const QString &primary) { return {Kind::filesNotFound, primary}; }
    static AtomicFileStoreError primaryAndBackupUnreadable(const QString &primary)
    {
        return {Kind::primaryAndBackupUnreadable, primary};
    }
    static AtomicFileStoreError fileUnreadable(const QString &primary, const QString &reason)
    {
        return {Kind::fileUnreadable, primary, reason};
    }
    static AtomicFileStoreError recoveryFailed(const QString &primary, const QString &reason)
    {
        return {Kind::recoveryFailed, primary, reason};
    }
    static AtomicFileStoreError batchRecoveryFailed(const QString &reason)
    {
        return {Kind::batchRecoveryFailed, {}, reason};
    }
    static AtomicFileStoreError batchCompletedInstead(const QString &reason)
    {
        return {Kind::batchCompletedInstead, {}, reason};
    }
    static AtomicFileStoreError batchPartlyPutBack(const QString &reason)
    {
        return {Kind::batchPartlyPutBack, {}, reason};
    }
    static AtomicFileStoreError writeFailed(const FileError &error)
    {
        return {Kind::writeFailed, error.path(), {}, error};
    }

    Kind kind() const { return m_kind; }
    // The underlying write error of writeFailed.
    FileError fileError() const { return m_fileError; }
    QString description() const;

private:
    AtomicFileStoreError(Kind kind, const QString &primary, const QString &reason = {}, const FileError &error = {})
        : m_kind(kind), m_primary(primary), m_reason(reason), m_fileError(error)
    {
    }

    Kind m_kind;
    QString m_primary;
    QString m_reason;
    FileError m_fileError;
};
