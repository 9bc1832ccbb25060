#pragma once
// Keeps a data folder to one running Kestavon. The single-instance socket lives in the
// runtime folder, which two logins, two machines sharing one home folder, or a session
// without XDG_RUNTIME_DIR do not share; this lock lives in the data folder itself
// (".kestavon.lock", a QLockFile), so that a second program on the same folder finds it
// whatever its runtime folder is, and writes nothing there.
//
// The lock is held from before the stores load until the program ends. A lock left by a
// process of this host that no longer runs is stale and taken over (QLockFile looks the
// process up). Hosts are told apart by the machine id the lock file records, where both
// sides know theirs (two machines may share a host name), else by host name. A lock of
// another host is never taken over by age: a program there may
// run for days, and two hosts' clocks say nothing reliable; the message names the lock
// file, which the user removes once that program is known to be gone.
#include <QString>

#include <memory>
#include <optional>

class QLockFile;

class DataFolderLock
{
public:
    // Who holds the lock, as its file says.
    struct Holder
    {
        qint64 pid = 0;
        QString host;
        // The lock file names a machine id other than this machine's: the holder runs
        // elsewhere even when its host name is this host's.
        bool otherMachine = false;
    };
    enum class Outcome {
        // The lock is ours until this object goes.
        taken,
        // Another program holds it: holder() says which.
        heldElsewhere,
        // The lock file could not be made (a read-only folder, no permission): nothing
        // says another program runs, and the stores report their own failures.
        unavailable,
    };

    explicit DataFolderLock(const QString &dataFolder);
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock &) = delete;
    DataFolderLock &operator=(const DataFolderLock &) = delete;

    static QString lockFileName(); // ".kestavon.lock"
    QString lockPath() const { return m_path; }

    // Tries once, without waiting.
    Outcome take();
    bool isTaken() const;
    // The holder of a lock held elsewhere (after take()); none when its file says nothing.
    std::optional<Holder> holder() const { return m_holder; }

    // The alert's texts for a lock held elsewhere: the message, and the explanation that
    // names the folder, the holder and, for another host's lock, the lock file to remove.
    static QString heldMessageText();
    static QString heldInformativeText(const QString &dataFolder, const QString &lockPath,
                                       const std::optional<Holder> &holder, const QString &thisHost);
    // This host's name as a lock file records it.
    static QString thisHost();

private:
    QString m_folder;
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
    std::optional<Holder> m_holder;
};
