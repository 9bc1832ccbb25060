#pragma once
// What the atomic file store's batch write and the start's recovery of a batch share: the
// names of a journal entry's files and the folders a journal names files in.
#include "model/AtomicBatchJournal.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace AtomicBatchFiles {

using Identity = AtomicBatchJournal::FileIdentity;

struct EntryPaths
{
    QString file;
    QString backup;
    QString parked;
    QString kept;       // empty unless the entry names one
    QString keptBackup; // the same
};

EntryPaths pathsOf(const QString &folder, const AtomicBatchJournal::Entry &entry);
// The folders that hold the batch's files, each once.
QStringList foldersOf(const QString &folder, const AtomicBatchJournal &journal);
// Makes the renames and removals in the folders durable: one sync per folder.
void syncFolders(const QStringList &folders);

} // namespace AtomicBatchFiles
