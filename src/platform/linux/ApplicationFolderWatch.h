#pragma once
// Tells when the installed applications change: a .desktop file added, removed or replaced
// in one of the applications folders (package managers replace files by renaming, which
// changes the folder). The changes of one install come as one changed(), once the folders
// have been quiet for a moment. A folder that does not exist yet (a user's own
// ~/.local/share/applications before the first application installed for them) is noticed
// when it appears. inotify underneath: nothing runs while nothing changes. Main thread.
#include <QObject>
#include <QStringList>
#include <QTimer>

class QFileSystemWatcher;

class ApplicationFolderWatch : public QObject
{
    Q_OBJECT
public:
    // folders: the applications folders, e.g. XdgApplicationCatalogue::applicationFolders().
    explicit ApplicationFolderWatch(const QStringList &folders, int settleMs = 500, QObject *parent = nullptr);

Q_SIGNALS:
    void changed();

private:
    void watchFolders();
    void folderChanged(const QString &path);

    QStringList m_folders;
    QFileSystemWatcher *m_watcher;
    QTimer m_settle;
    bool m_applicationsChanged = false;
};
