#pragma once
// The record that a batch write of the atomic file store keeps on disk while it runs, so
// that a crash in the middle leaves nothing half done: the next start reads it and puts
// the batch back, carries it through or finishes tidying up (AtomicFileStoreRecovery.cpp).
// Each file is named relative to the journal's folder, with the identity of the file and of
// its backup copy before the batch and every content by its SHA-256, so that a file that a
// sync client or a backup tool rewrote with the same bytes under a new inode is still
// known, and one that changed is told from one only copied. A journal that records no
// contents (an early build's, or one made up by hand) is not followed: it is kept aside.
#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

class AtomicBatchJournal
{
public:
    struct FileIdentity
    {
        quint64 device = 0;
        quint64 inode = 0;
        bool operator==(const FileIdentity &) const = default;
        // The identity of the entry itself (a link is not followed); none when absent.
        static std::optional<FileIdentity> of(const QString &path);
    };

    struct Entry
    {
        QString path; // relative to the journal's folder, e.g. "profiles/<UUID>.json"
        std::optional<FileIdentity> file;
        std::optional<FileIdentity> backup;
        QString parkedBackup; // a file name in the folder of `path`
        // The batch takes the file away: no new content, the old one becomes its backup copy.
        bool removes = false;
        // For a file taken away that has a backup copy already: the name the file gets
        // instead ("<name>.backup-<N>" in the folder of `path`), so that the earlier copy
        // stays. Empty otherwise.
        QString keptAs;
        // For a file written whose earlier backup copy stays: the name that copy gets
        // ("<name>.backup-<N>"), instead of waiting under the parked name to be removed.
        QString backupKeptAs;
        // The SHA-256 (hex) of the old file, of its old backup copy and of
        // the new content; empty where there is none, or where the old file could not be
        // read (it is then known by its identity alone).
        QByteArray fileHash;
        QByteArray backupHash;
        QByteArray newHash;
        // The temporary file that holds the new content until it takes
        // the file's name (".<name>.tmp-<UUID>" in the folder of `path`).
        QString temporary;
        bool operator==(const Entry &) const = default;
    };

    // The form written and read: contents recorded.
    static constexpr int version = 2;
    QList<Entry> entries;

    bool operator==(const AtomicBatchJournal &) const = default;

    // The journal of a batch under way, and the same journal once the batch took effect
    // (a rename, so that taking effect needs no space on the disk).
    static QString pendingName();
    static QString doneName();
    // The word that the program quit while the batch was under way, beside its journal:
    // it holds the journal's fingerprint, so it never speaks of another batch.
    static QString quitName();
    static QByteArray fingerprint(const QByteArray &journalBytes);
    // The SHA-256 of a file's bytes, in hex, as an entry records it.
    static QByteArray contentHash(const QByteArray &bytes);
    // A temporary name beside the file `fileName` (".<name>.tmp-<UUID>"), as `temporary`
    // holds it.
    static QString temporaryName(const QString &fileName);
    // The hidden name under which a backup copy waits during a batch.
    static QString parkedName(const QString &backupFileName);
    // Whether a name is one that keptAs may hold for the file `fileName`.
    static bool isKeptName(const QString &keptName, const QString &fileName);

    QByteArray encoded() const;
    // None for anything that is not a journal we wrote, including paths that leave the
    // folder or parked names that are not of our form.
    static std::optional<AtomicBatchJournal> decode(const QByteArray &bytes);
};
