#pragma once
// The record that a batch write of the atomic file store keeps on disk while it runs, so
// that a crash in the middle leaves nothing half done: the next start reads it and puts
// every file back (the batch had not taken effect) or finishes tidying up (it had). It
// names each file of the batch relative to the folder that holds the journal, the
// identity (device and inode) of the file and of its backup copy before the batch, and
// the hidden name under which the old backup copy waits until the batch is over. It also
// names the folder itself by its identity: a folder copied since (to another disk, by a
// sync or backup tool) holds the same names under new inodes, and is put back by its names.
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
        bool operator==(const Entry &) const = default;
    };

    QList<Entry> entries;
    // The identity of the journal's folder when the batch began (none in older journals).
    std::optional<FileIdentity> folder;

    bool operator==(const AtomicBatchJournal &) const = default;

    // The journal of a batch under way, and the same journal once the batch took effect
    // (a rename, so that taking effect needs no space on the disk).
    static QString pendingName();
    static QString doneName();
    // The word that the program quit while the batch was under way, beside its journal:
    // it holds the journal's fingerprint, so it never speaks of another batch.
    static QString quitName();
    static QByteArray fingerprint(const QByteArray &journalBytes);
    // The hidden name under which a backup copy waits during a batch.
    static QString parkedName(const QString &backupFileName);
    // Whether a name is one that keptAs may hold for the file `fileName`.
    static bool isKeptName(const QString &keptName, const QString &fileName);

    QByteArray encoded() const;
    // None for anything that is not a journal we wrote, including paths that leave the
    // folder or parked names that are not of our form.
    static std::optional<AtomicBatchJournal> decode(const QByteArray &bytes);
};
