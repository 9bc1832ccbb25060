#pragma once
// Keeps a data folder to one running Kestavon. The single-instance socket lives in the
// runtime folder, which two logins, two machines sharing one home folder, or a session
// without XDG_RUNTIME_DIR do not share; this lock lives in the data folder itself
// (".kestavon.lock"), so that a second program on the same folder finds it whatever its
// runtime folder is, and writes nothing there.
//
// The lock is a small file made with O_EXCL and held with flock(2) from before the stores
// load until the program ends. It records, line by line, the process id, the program's
// file name, the host name, the machine id and the boot id (the lines Qt's QLockFile
// writes, so that a Kestavon that still takes its lock through QLockFile reads it as held,
// and a lock that such a Kestavon wrote is read here the same way), then the data folder
// it was made for: its device and inode numbers, and its path.
//
// Nothing at the lock's name is ever waited for: it is looked at with lstat first, only a
// regular file is opened (O_NONBLOCK, O_NOFOLLOW, checked again once open), and at most
// maximumLockBytes of it are read (look). What is there is judged (a table in the .cpp):
//   - held: a regular file another process holds with flock(2), whatever it says; a lock
//     of another machine, whatever its age (the user removes it once that program is known
//     to be gone); a lock of a running Kestavon of this machine, made for this folder;
//   - taken over at once: a lock whose process is gone or ran before this machine last
//     started; one that no process holds with flock while its pid is not known to run the
//     program it names (where flock cannot tell, by its pid alone); one made for another
//     folder (a copy of a folder carries its program's lock); this very process's lock
//     copied back into place after it was made (a sync or backup tool's "cp; mv");
//   - anything else names no running program (an empty file, random bytes, a file too
//     large or unreadable, a FIFO, a folder, a link, a device): taken over once older than
//     staleAfterSeconds. A time ahead of this machine's clock is no age: it counts from
//     when this program first saw the file.
// A takeover renames what was there aside first and checks that it moved what it judged
// (another program may have taken it over meanwhile); what held nothing (an empty file, a
// lock, a FIFO, a link, an empty folder) is then removed, anything else stays aside as
// ".kestavon.lock.kept-<UUID>". Each takeover is told in one line (Options::log).
#include <QString>

#include <functional>
#include <optional>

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
        // The lock is ours until release() or until this object goes.
        taken,
        // Something at the lock's name keeps the folder from this program: finding() says what.
        heldElsewhere,
        // The lock file could not be made (a full disk, a read-only folder):
        // unavailableReason() says why.
        unavailable,
    };
    // What take() found when it returned heldElsewhere.
    enum class Finding {
        // A running Kestavon holds the folder: holder() says which.
        holder,
        // Another process has the lock file open and locked, though it names no running
        // Kestavon (one taking it over, say).
        lockedOpen,
        // Something that names no running program, but too young to be taken over.
        tooRecent,
    };
    // The steps a test can make fail.
    enum class Step { create, write, moveAside };
    struct Options
    {
        // Where each takeover is told, one line at a time.
        std::function<void(const QString &)> log;
        // Seconds since the epoch; the system clock when empty.
        std::function<qint64()> now;
        // Test hook: an errno that the step fails with, or 0.
        std::function<int(Step)> fault;
    };

    static constexpr qint64 staleAfterSeconds = 30;
    // No lock of ours is larger (its longest line is the folder's path): a larger file is
    // not one, and is never read.
    static constexpr qint64 maximumLockBytes = 16384;

    explicit DataFolderLock(const QString &dataFolder, Options options = {});
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock &) = delete;
    DataFolderLock &operator=(const DataFolderLock &) = delete;

    static QString lockFileName(); // ".kestavon.lock"
    QString lockPath() const { return m_path; }
    void setLog(std::function<void(const QString &)> log) { m_options.log = std::move(log); }

    // Tries once, without waiting; never blocks on what it finds.
    Outcome take();
    bool isTaken() const { return m_fd >= 0; }
    // Whether the file at the lock's name is still the one this program made (one lstat,
    // before each write). One that was removed or replaced (a cleaner, a sync client, a
    // person) holds the folder no more: the lock is let go without removing anything (the
    // name may be another program's now), told in the log, and false returned.
    bool stillHeld();
    // Removes the lock file (when it is still ours) and lets the lock go. With leaveFile
    // (a thread of this program may still be writing into the folder) the file stays and
    // its flock is held until the process ends; a start after that takes it over.
    enum class AtRelease { removeFile, leaveFile };
    void release(AtRelease at = AtRelease::removeFile);

    // After take() returned heldElsewhere.
    Finding finding() const { return m_found.finding; }
    // The holder of a lock held elsewhere; none when its file says nothing of one.
    std::optional<Holder> holder() const { return m_found.holder; }
    // After take() returned unavailable: the system's words ("磁盘空间不足（…）").
    QString unavailableReason() const { return m_unavailableReason; }

    // What stands in the way, as the user reads it: who or what holds the folder, and
    // the lock file's full path with what can be done about it; after an unavailable
    // take(), which file could not be made and why.
    QString situationText() const;
    // The title of the alert of a start that finds the folder in use.
    QString refusalTitle() const;
    // The explanation of that alert: situationText() and what the start does.
    QString startRefusalText() const;

    // The alert's texts for a lock held by a running Kestavon: the message, and the
    // explanation that names the folder, the holder and the lock file.
    static QString heldMessageText();
    static QString heldInformativeText(const QString &dataFolder, const QString &lockPath,
                                       const std::optional<Holder> &holder, const QString &thisHost);
    // This host's name as a lock file records it.
    static QString thisHost();

private:
    struct Judged;
    // Makes the lock file: 0 once it is ours, else the errno (EEXIST: something is there).
    int create(quint64 folderDevice, quint64 folderInode);
    // What stands at the lock's name (a lock's lines, or what names no program), looked at
    // without waiting: false when nothing is there, it changed while looked at (look
    // again), or it cannot be looked at (judged.verdict says failed).
    bool look(Judged &judged, quint64 folderDevice, quint64 folderInode) const;
    // What take() makes of it: a look, then the verdict.
    Judged judge(quint64 folderDevice, quint64 folderInode) const;
    // Renames what was judged aside and removes it when it held nothing: 0, EAGAIN when
    // another program got there first, else the errno.
    int takeOver(Judged &judged);
    qint64 now() const;
    int fault(Step step) const;
    void log(const QString &line) const;
    Outcome unavailable(int error);

    QString m_folder;
    QString m_path;
    Options m_options;
    int m_fd = -1;
    // The descriptor of a lock released with leaveFile: open until the process ends.
    int m_leftHeld = -1;
    quint64 m_device = 0;
    quint64 m_inode = 0;
    // What take() found at the lock's name: what it is, its age, how far its time lies ahead
    // of this machine's clock.
    struct Found
    {
        Finding finding = Finding::holder;
        std::optional<Holder> holder;
        QString what;
        qint64 ageSeconds = 0;
        qint64 aheadSeconds = 0;
    } m_found;
    // What was first seen at the lock's name with a time ahead of this machine's clock, and when.
    struct AheadSeen
    {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 modified = 0;
        qint64 at = 0;
    };
    mutable std::optional<AheadSeen> m_aheadSeen;
    QString m_unavailableReason;
};
