/*
 * Watches the application folders with their subfolders, or the parent of one that does not exist
 * yet, and merges bursts of directory notices into one signal. folderChanged() drops notices that
 * do not concern an application folder, notes the rest in m_applicationsChanged and restarts the
 * settle timer. When that timer runs out, watchFolders() adapts the watch list and changed() is
 * emitted.
 */
#include "platform/linux/ApplicationFolderWatch.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFileSystemWatcher>

ApplicationFolderWatch::ApplicationFolderWatch(const QStringList &folders, int settleMs, QObject *parent)
    : QObject(parent)
    , m_folders(folders)
    , m_watcher(new QFileSystemWatcher(this))
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(settleMs);
    connect(&m_settle, &QTimer::timeout, this, [this] {
        // Subfolders made meanwhile are watched from now on.
        watchFolders();
        if (m_applicationsChanged) {
            // Cleared before the signal, so a change noted while receivers run is kept for the
            // next timeout.
            m_applicationsChanged = false;
            Q_EMIT changed();
        }
    });
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &ApplicationFolderWatch::folderChanged);
    watchFolders();
}

void ApplicationFolderWatch::watchFolders()
{
    QStringList wanted;
    for (const QString &folder : std::as_const(m_folders)) {
        if (!QFileInfo(folder).isDir()) {
            // Its parent says when it appears (the parent itself may change often: only
            // the folder's appearing counts, see folderChanged).
            const QString parent = QFileInfo(folder).absolutePath();
            if (QFileInfo(parent).isDir())
                wanted << parent;
            continue;
        }
        wanted << folder;
        QDirIterator it(folder, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            wanted << it.next();
    }
    wanted.removeDuplicates();
    // Only the difference is applied, so folders that stay wanted are watched without a gap.
    const QStringList watched = m_watcher->directories();
    QStringList gone;
    for (const QString &path : watched)
        if (!wanted.contains(path))
            gone << path;
    if (!gone.isEmpty())
        m_watcher->removePaths(gone);
    QStringList added;
    for (const QString &path : std::as_const(wanted))
        if (!watched.contains(path))
            added << path;
    if (!added.isEmpty())
        m_watcher->addPaths(added);
}

void ApplicationFolderWatch::folderChanged(const QString &path)
{
    bool counts = false;
    for (const QString &folder : std::as_const(m_folders)) {
        // The added slash keeps /a/apps-old from matching /a/apps.
        if (path == folder || path.startsWith(folder + QLatin1Char('/'))) {
            counts = true;   // inside an applications folder
            break;
        }
        // The parent of a missing applications folder: counts once the folder is there.
        if (path == QFileInfo(folder).absolutePath() && QFileInfo(folder).isDir()) {
            counts = true;
            break;
        }
    }
    if (!counts)
        return;
    m_applicationsChanged = true;
    // Restarts a running timer: with 500 ms, notices at 0 and 300 ms give one timeout near 800 ms.
    m_settle.start();
}
