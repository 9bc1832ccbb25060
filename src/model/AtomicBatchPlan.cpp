#include "model/AtomicBatchPlan.h"

#include "model/AtomicBatchFiles.h"
#include "model/AtomicFileStore.h"
#include "model/PosixFileCalls.h"

#include <QHash>

AtomicBatchPlan::Names AtomicBatchPlan::namesOf(const QString &folder, const AtomicBatchJournal::Entry &entry)
{
    const AtomicBatchFiles::EntryPaths p = AtomicBatchFiles::pathsOf(folder, entry);
    const QString backupSide = p.keptBackup.isEmpty() ? p.parked : p.keptBackup;
    const QString side = !p.kept.isEmpty() ? p.kept : entry.backup ? backupSide : QString();
    if (entry.temporary.isEmpty())
        return {p.file, p.backup, side, QString()};
    return {p.file, p.backup, side, PosixFileCalls::folderOf(p.file) + QLatin1Char('/') + entry.temporary};
}

AtomicBatchPlan::AtomicBatchPlan(const QString &folder, const AtomicBatchJournal::Entry &entry, const Look &look,
                                 const HashOf &hashOf)
    : m_entry(entry), m_hashOf(&hashOf), m_names(namesOf(folder, entry))
{
    // The steps in the order the batch takes them (placeBatchEntry).
    if (!entry.keptAs.isEmpty()) {
        m_steps.append({Step::Kind::fileAside, m_names.file, m_names.side, true});
    } else {
        if (entry.backup)
            m_steps.append({Step::Kind::backupAside, m_names.backup, m_names.side, !entry.backupKeptAs.isEmpty()});
        if (entry.file)
            m_steps.append({Step::Kind::fileAside, m_names.file, m_names.backup, false});
        if (!entry.removes)
            m_steps.append({Step::Kind::newInPlace, m_names.temporary, m_names.file, false});
    }
    m_file = look(m_names.file);
    m_backup = look(m_names.backup);
    if (!m_names.side.isEmpty())
        m_side = look(m_names.side);
    if (!m_names.temporary.isEmpty())
        m_temporary = look(m_names.temporary);
    m_file.path = m_names.file;
    m_backup.path = m_names.backup;
    m_side.path = m_names.side;
    m_temporary.path = m_names.temporary;

    // The step whose layout the folder shows best; between two as good, the later one (a
    // rename the batch made is stronger evidence than one it had yet to make).
    int fewest = mismatches(layoutAfter(0, false));
    for (int done = 0; done <= stepCount(); ++done) {
        for (const bool linked : {false, true}) {
            if (linked && (done == stepCount() || !m_steps.at(done).throughLink))
                continue;
            const int count = mismatches(layoutAfter(done, linked));
            if (count < fewest || (count == fewest && !linked)) {
                fewest = count;
                m_stepsDone = done;
                m_linked = linked;
            }
        }
    }
    planBack();
    planForward();
    planEmptied();
    m_hashOf = nullptr;
}

AtomicBatchPlan::Layout AtomicBatchPlan::layoutAfter(int done, bool linked) const
{
    Layout l;
    l.file = m_entry.file ? Holds::oldFile : Holds::nothing;
    l.backup = m_entry.backup ? Holds::oldBackup : Holds::nothing;
    // Until it takes the file's name the temporary file tells nothing: it may be half
    // written, or already removed by a batch that was putting things back.
    l.temporary = m_names.temporary.isEmpty() ? Holds::nothing : Holds::anything;
    const auto apply = [&l, this](const Step &step, bool half) {
        Holds *from = step.kind == Step::Kind::backupAside ? &l.backup : &l.file;
        Holds *to = step.to == m_names.side ? &l.side : step.to == m_names.backup ? &l.backup : &l.file;
        if (step.kind == Step::Kind::newInPlace)
            from = &l.temporary;
        *to = step.kind == Step::Kind::newInPlace ? Holds::newContent : *from;
        if (!half)
            *from = Holds::nothing;
    };
    for (int i = 0; i < done; ++i)
        apply(m_steps.at(i), false);
    if (linked)
        apply(m_steps.at(done), true);
    return l;
}

bool AtomicBatchPlan::holds(const Seen &seen, Holds what) const
{
    if (what == Holds::anything)
        return true;
    if (what == Holds::nothing)
        return !seen.present;
    if (!seen.present)
        return false;
    const QByteArray &recorded = what == Holds::oldFile     ? m_entry.fileHash
                                 : what == Holds::oldBackup ? m_entry.backupHash
                                                            : m_entry.newHash;
    // Known by its content where both are known; by its identity where the file could not
    // be read then or now (a copy under a new inode is then not recognised).
    if (!recorded.isEmpty() && !seen.hash)
        seen.hash = m_hashOf ? (*m_hashOf)(seen.path) : std::nullopt;
    if (!recorded.isEmpty() && *seen.hash)
        return **seen.hash == recorded;
    if (what == Holds::newContent || !seen.identity)
        return false;
    return *seen.identity == (what == Holds::oldFile ? m_entry.file : m_entry.backup);
}

int AtomicBatchPlan::mismatches(const Layout &layout) const
{
    int count = 0;
    const std::pair<const Seen *, Holds> names[] = {
        {&m_file, layout.file}, {&m_backup, layout.backup}, {&m_side, layout.side}, {&m_temporary, layout.temporary}};
    for (const auto &[seen, what] : names)
        count += holds(*seen, what) ? 0 : 1;
    return count;
}

const AtomicBatchPlan::Seen &AtomicBatchPlan::seenAt(const QString &path) const
{
    if (path == m_names.file)
        return m_file;
    if (path == m_names.backup)
        return m_backup;
    if (path == m_names.side)
        return m_side;
    return m_temporary;
}

QString AtomicBatchPlan::nameOf(Holds what) const
{
    return what == Holds::oldBackup ? m_entry.path + QStringLiteral(".backup") : m_entry.path;
}

namespace {

// Which of an entry's names are there while a plan's moves are made one after the other.
class PlanPresence
{
public:
    explicit PlanPresence(const QHash<QString, bool> &present) : m_present(present) {}
    bool has(const QString &path) const { return m_present.value(path, false); }
    void rename(const QString &from, const QString &to)
    {
        m_present.insert(to, has(from));
        m_present.insert(from, false);
    }
    void remove(const QString &path) { m_present.insert(path, false); }

private:
    QHash<QString, bool> m_present;
};

} // namespace

void AtomicBatchPlan::planBack()
{
    PlanPresence present({{m_names.file, m_file.present}, {m_names.backup, m_backup.present}});
    QList<Move> moves;
    const auto refuse = [this](const QString &why) { m_whyNotBack = why; };
    const auto contentOf = [](const Step &step) {
        return step.kind == Step::Kind::backupAside ? Holds::oldBackup
               : step.kind == Step::Kind::fileAside ? Holds::oldFile
                                                    : Holds::newContent;
    };
    // A file the batch had not moved yet must still be what it was: one that another
    // program emptied or changed there is not the earlier generation.
    bool fileMoved = false;
    for (int i = 0; i < m_stepsDone + (m_linked ? 1 : 0); ++i)
        fileMoved = fileMoved || m_steps.at(i).kind == Step::Kind::fileAside;
    if (m_entry.file && !fileMoved && !holds(m_file, Holds::oldFile))
        return refuse(nameOf(Holds::oldFile) + QStringLiteral(" 恢复前的内容已找不到"));
    if (m_linked) {
        // Half a rename that never replaces: both names hold the content; the second goes.
        const Step &step = m_steps.at(m_stepsDone);
        if (!holds(seenAt(step.from), contentOf(step)) || !holds(seenAt(step.to), contentOf(step)))
            return refuse(nameOf(contentOf(step)) + QStringLiteral(" 恢复前的内容已找不到"));
        moves.append({Move::Kind::remove, step.to, {}});
    }
    for (int i = m_stepsDone - 1; i >= 0; --i) {
        const Step &step = m_steps.at(i);
        switch (step.kind) {
        case Step::Kind::newInPlace:
            // Whatever holds the file's name now is written over or removed: only the
            // batch's own new content may be.
            if (!holds(m_file, Holds::newContent))
                return refuse(m_entry.path + QStringLiteral(" 已被其他程序改动"));
            if (!m_entry.file) {
                moves.append({Move::Kind::remove, m_names.file, {}});
                present.remove(m_names.file);
            }
            break;
        case Step::Kind::fileAside:
        case Step::Kind::backupAside: {
            const Holds what = contentOf(step);
            if (!holds(seenAt(step.to), what))
                return refuse(nameOf(what) + QStringLiteral(" 恢复前的内容已找不到"));
            // Only the new content, on its way back out, is ever written over.
            if (present.has(step.from) && !(step.from == m_names.file && i + 1 < m_stepsDone))
                return refuse(nameOf(what) + QStringLiteral(" 已被其他程序改动"));
            moves.append({Move::Kind::rename, step.to, step.from});
            present.rename(step.to, step.from);
            break;
        }
        }
    }
    m_back = moves;
}

void AtomicBatchPlan::planForward()
{
    PlanPresence present({{m_names.file, m_file.present},
                          {m_names.backup, m_backup.present},
                          {m_names.side, m_side.present},
                          {m_names.temporary, m_temporary.present}});
    QList<Move> moves;
    int next = m_stepsDone;
    if (m_linked) {
        // Half a rename that never replaces: the old name goes once the new one holds it.
        const Step &step = m_steps.at(m_stepsDone);
        const Holds what = step.kind == Step::Kind::backupAside ? Holds::oldBackup : Holds::oldFile;
        if (!holds(seenAt(step.to), what))
            return;
        moves.append({Move::Kind::remove, step.from, {}});
        present.remove(step.from);
        ++next;
    }
    for (int i = next; i < stepCount(); ++i) {
        const Step &step = m_steps.at(i);
        if (step.kind == Step::Kind::newInPlace) {
            if (!holds(m_temporary, Holds::newContent) || present.has(m_names.file))
                return;
        } else if (!present.has(step.from)) {
            continue; // gone already: nothing to take aside
        } else if (present.has(step.to)) {
            return; // never over something the batch did not put there
        } else if (step.kind == Step::Kind::backupAside && !step.throughLink && !holds(m_backup, Holds::oldBackup)) {
            // Parked copies are removed once the batch has taken effect: a backup copy that
            // is not the one the batch recorded (another program's) is kept aside instead.
            moves.append({Move::Kind::keepAside, step.from, {}});
            present.remove(step.from);
            continue;
        }
        moves.append({step.throughLink ? Move::Kind::renameToFreeName : Move::Kind::rename, step.from, step.to});
        present.rename(step.from, step.to);
    }
    if (next == stepCount() && !m_entry.removes && !holds(m_file, Holds::newContent))
        return;
    m_forward = moves;
}

void AtomicBatchPlan::planEmptied()
{
    if (m_back || !m_file.present || holds(m_file, Holds::oldFile))
        return;
    if (holds(m_file, Holds::newContent))
        m_emptied = {{Move::Kind::remove, m_names.file, {}}};
    else
        m_emptied = {{Move::Kind::keepAside, m_names.file, AtomicFileStore::preserveCorruptFile(m_names.file)}};
}
