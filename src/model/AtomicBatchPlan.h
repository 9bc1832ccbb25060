#pragma once
// What a start finds of one file of a batch that a crash interrupted, and the renames that
// put that file back as it was, carry its part of the batch through, or empty its name.
//
// The batch moves each file's contents through a fixed order of names (its steps, in
// AtomicFileStoreBatch.cpp), and each number of steps done leaves its own pattern of names
// that exist. The names are looked at by their content (a sync client or a backup tool may
// have rewritten any of them with the same bytes under a new inode), and by identity where
// a name cannot be read; the step whose pattern the folder shows best is the one the batch
// reached. A content that is not where that step leaves it (changed or removed since by
// another program) cannot be put back from there: the plan says so instead of moving
// something else into its place.
#include "model/AtomicBatchJournal.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class AtomicBatchPlan
{
public:
    // What a name of the folder is now: whether something is there, and its identity.
    struct Seen
    {
        QString path;
        bool present = false;
        std::optional<AtomicBatchJournal::FileIdentity> identity;
        // The SHA-256 (hex) of its bytes, read once it is first compared (none when it
        // cannot be read, or is not a regular file); unset until then.
        mutable std::optional<std::optional<QByteArray>> hash;
    };
    using Look = std::function<Seen(const QString &path)>;
    using HashOf = std::function<std::optional<QByteArray>(const QString &path)>;

    // One rename or removal; `from` and `to` are paths. keepAside: `from` takes the name
    // `to`, never over another file (a backup copy the batch did not record, which another
    // program put there: the first free "<from>-<N>", `to` empty), and the user is told it.
    struct Move
    {
        enum class Kind { rename, renameToFreeName, remove, keepAside };
        Kind kind = Kind::rename;
        QString from;
        QString to;
        bool operator==(const Move &) const = default;
    };

    // The names of one entry (paths below the folder the journal is in).
    struct Names
    {
        QString file;
        QString backup;
        // Where the batch moves a content aside: the parked or kept name of the old backup
        // copy, or the kept name of a file taken away; empty when nothing goes aside.
        QString side;
        QString temporary;
    };
    static Names namesOf(const QString &folder, const AtomicBatchJournal::Entry &entry);

    // Looks at the entry's names (through `look`, once each; their contents through
    // `hashOf`, once each, and only where a content is compared) and plans.
    AtomicBatchPlan(const QString &folder, const AtomicBatchJournal::Entry &entry, const Look &look,
                    const HashOf &hashOf);

    // Whether nothing of the batch's steps is left in this file's names.
    bool untouched() const { return m_stepsDone == 0 && !m_linked; }

    // The moves that put the file (and its backup copy) back as they were before the
    // batch, or none when a content they need is not there; `whyNotBack` then says which.
    const std::optional<QList<Move>> &back() const { return m_back; }
    QString whyNotBack() const { return m_whyNotBack; }
    // The moves that finish the batch's steps for this file, or none when the new content
    // cannot be put in place (or a move would replace something the batch did not put
    // there).
    const std::optional<QList<Move>> &forward() const { return m_forward; }
    // For a file that cannot go back: the moves that leave nothing of the new generation,
    // nor another program's content, at its name (the batch's new content goes, anything
    // else but the earlier content is kept aside as a ".corrupt-" copy); its load then
    // takes its backup copy, or starts it afresh.
    const QList<Move> &emptied() const { return m_emptied; }

private:
    enum class Holds { nothing, oldFile, oldBackup, newContent, anything };
    struct Step
    {
        enum class Kind { backupAside, fileAside, newInPlace } kind;
        QString from;
        QString to;
        // Made by a rename that never replaces: a hard link and the removal of the old
        // name where the file system cannot do it at once, which may stop in between.
        bool throughLink = false;
    };
    // What each name holds once `done` steps are done (and the step after them is half
    // done through its link, with `linked`).
    struct Layout
    {
        Holds file = Holds::nothing;
        Holds backup = Holds::nothing;
        Holds side = Holds::nothing;
        Holds temporary = Holds::nothing;
    };
    Layout layoutAfter(int done, bool linked) const;
    int mismatches(const Layout &layout) const;
    bool holds(const Seen &seen, Holds what) const;
    // The name's look, by path (one of the entry's four names).
    const Seen &seenAt(const QString &path) const;
    // The entry's own name for what a step moves, as the user sees it: "<path>" for the old
    // file, "<path>.backup" for its old backup copy.
    QString nameOf(Holds what) const;
    int stepCount() const { return m_steps.size(); }
    void planBack();
    void planForward();
    void planEmptied();

    const AtomicBatchJournal::Entry &m_entry;
    // Only while the constructor plans: nothing reads the folder afterwards.
    const HashOf *m_hashOf = nullptr;
    Names m_names;
    QList<Step> m_steps;
    Seen m_file, m_backup, m_side, m_temporary;
    // How many of the entry's steps the batch had done, and whether the next one is half
    // done through its link.
    int m_stepsDone = 0;
    bool m_linked = false;
    std::optional<QList<Move>> m_back;
    QString m_whyNotBack;
    std::optional<QList<Move>> m_forward;
    QList<Move> m_emptied;
};
