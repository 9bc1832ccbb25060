/*
 * Turns the relative names of a journal entry into full paths and gathers the folders to sync. An
 * entry's path may have subfolders, so the side names are joined to the file's own folder, not to
 * the batch's.
 */
#include "model/AtomicBatchFiles.h"

#include "model/AtomicFileStore.h"
#include "model/PosixFileCalls.h"

#include <QSet>

using namespace PosixFileCalls;

namespace AtomicBatchFiles {

EntryPaths pathsOf(const QString &folder, const AtomicBatchJournal::Entry &entry)
{
    const QString file = folder + QLatin1Char('/') + entry.path;
    const QString inFolder = folderOf(file) + QLatin1Char('/');
    // Filled by position, so the order must stay that of the fields of EntryPaths.
    return {file, AtomicFileStore::backupPath(file), inFolder + entry.parkedBackup,
            entry.keptAs.isEmpty() ? QString() : inFolder + entry.keptAs,
            entry.backupKeptAs.isEmpty() ? QString() : inFolder + entry.backupKeptAs};
}

QStringList foldersOf(const QString &folder, const AtomicBatchJournal &journal)
{
    QStringList folders;
    // The set only answers whether a folder was met; the list keeps first-met order.
    QSet<QString> seen;
    for (const AtomicBatchJournal::Entry &entry : journal.entries) {
        const QString f = folderOf(folder + QLatin1Char('/') + entry.path);
        if (!seen.contains(f)) {
            seen.insert(f);
            folders.append(f);
        }
    }
    return folders;
}

void syncFolders(const QStringList &folders)
{
    for (const QString &f : folders)
        syncFolder(f);
}

} // namespace AtomicBatchFiles
