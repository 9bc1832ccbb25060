// The start's recovery of a batch that a crash (or the program's end) interrupted: the
// folder is put back as it was before the batch, or, once the batch had taken effect,
// what is left of it is removed; and the word of a quit that the batch leaves for it.
#include "model/AtomicBatchFiles.h"
#include "model/AtomicBatchJournal.h"
#include "model/AtomicFileStore.h"
#include "model/ParallelWork.h"
#include "model/PosixFileCalls.h"

#include <QFileInfo>

#include <mutex>
#include <vector>

using namespace AtomicBatchFiles;
using namespace PosixFileCalls;

std::optional<FileError> AtomicFileStore::rollBackBatch(const QString &folder, const AtomicBatchJournal &journal) const
{
    // Each file is put back by its contents, as far as they are there.
    const auto plans = planBatch(folder, journal);
    std::optional<FileError> e;
    for (qsizetype i = journal.entries.size() - 1; i >= 0 && !e; --i) {
        if (const auto &moves = plans.at(size_t(i))->back())
            e = carryOut(*moves);
    }
    return endBatch(folder, journal, AtomicBatchJournal::pendingName(), e);
}

std::optional<FileError> AtomicFileStore::tidyUpBatch(const QString &folder, const AtomicBatchJournal &journal) const
{
    // Parked copies are known by their names, which are the batch's own.
    std::optional<FileError> e;
    for (const AtomicBatchJournal::Entry &entry : journal.entries) {
        if (const QString parked = pathsOf(folder, entry).parked; !e && entry.backup && exists(parked))
            e = remove(parked);
    }
    return endBatch(folder, journal, AtomicBatchJournal::doneName(), e);
}

std::optional<FileError> AtomicFileStore::endBatch(const QString &folder, const AtomicBatchJournal &journal,
                                                   const QString &journalName, std::optional<FileError> failure) const
{
    // The journal goes only once the moves are on disk: a crash before that finds it again.
    syncFolders(foldersOf(folder, journal));
    if (failure || (failure = remove(folder + QLatin1Char('/') + journalName)))
        return failure;
    syncFolder(folder);
    return std::nullopt;
}

QStringList AtomicFileStore::filesNotPutBack(const QString &folder, const AtomicBatchJournal &journal) const
{
    // Each file that is not as it was before the batch, with what it is now. Files are
    // named as the journal names them, relative to the folder.
    QStringList files;
    const auto plans = planBatch(folder, journal);
    for (size_t i = 0; i < plans.size(); ++i) {
        if (plans.at(i)->untouched())
            continue;
        const QString why = plans.at(i)->whyNotBack();
        files.append(why.isEmpty() ? journal.entries.at(qsizetype(i)).path + QStringLiteral(" 尚未还原")
                                   : why + QStringLiteral("，保持现状"));
    }
    return files;
}

namespace {

// Whether every folder the journal names files in is the data folder or one below it once
// links are followed: a link out of the folder (made by the user, or planted) must never
// have the start rename or remove anything out there. A folder that is not there holds
// nothing to touch.
bool staysInFolder(const QString &folder, const AtomicBatchJournal &journal)
{
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty())
        return false;
    for (const AtomicBatchJournal::Entry &entry : journal.entries) {
        const QString real = QFileInfo(folderOf(folder + QLatin1Char('/') + entry.path)).canonicalFilePath();
        if (!real.isEmpty() && real != root && !real.startsWith(root + QLatin1Char('/')))
            return false;
    }
    return true;
}

} // namespace

void AtomicFileStore::noteQuitDuringBatch(const QString &folder) const
{
    const std::lock_guard<std::mutex> hold(m_journalLock);
    const QString pending = folder + QLatin1Char('/') + AtomicBatchJournal::pendingName();
    if (!exists(pending))
        return;
    // The batch may take effect (or end) meanwhile: its journal is then gone, and so is
    // what the word would speak of.
    const auto bytes = read(pending);
    if (!bytes.ok())
        return;
    replaceAtomically(AtomicBatchJournal::fingerprint(bytes.value()),
                      folder + QLatin1Char('/') + AtomicBatchJournal::quitName());
}

void AtomicFileStore::forgetQuitDuringBatch(const QString &folder) const
{
    if (!exists(folder + QLatin1Char('/') + AtomicBatchJournal::pendingName()))
        removeQuitNote(folder);
}

namespace {

// What the word of a quit holds when no journal was left: the batch was put back already,
// or an import had written nothing yet.
QByteArray stoppedAtQuitNote(AtomicFileStore::InterruptedBatch told)
{
    return told == AtomicFileStore::InterruptedBatch::importStoppedAtQuit ? QByteArray("import stopped at quit\n")
                                                                          : QByteArray("stopped at quit, put back\n");
}

} // namespace

void AtomicFileStore::noteStoppedAtQuit(const QString &folder, InterruptedBatch told) const
{
    if (exists(folder + QLatin1Char('/') + AtomicBatchJournal::pendingName()))
        return;
    static_cast<void>(
        replaceAtomically(stoppedAtQuitNote(told), folder + QLatin1Char('/') + AtomicBatchJournal::quitName()));
}

void AtomicFileStore::removeQuitNote(const QString &folder) const
{
    static_cast<void>(removeFile(folder + QLatin1Char('/') + AtomicBatchJournal::quitName()));
}

Result<AtomicFileStore::InterruptedBatch, AtomicFileStoreError>
AtomicFileStore::finishInterruptedBatch(const QString &folder) const
{
    const QString done = folder + QLatin1Char('/') + AtomicBatchJournal::doneName();
    const QString pending = folder + QLatin1Char('/') + AtomicBatchJournal::pendingName();
    const bool isDone = exists(done);
    if (!isDone && !exists(pending)) {
        // A batch that the quit stopped and that put everything back before the end, or
        // an import it stopped.
        const QString quitNote = folder + QLatin1Char('/') + AtomicBatchJournal::quitName();
        const auto note = exists(quitNote) ? read(quitNote).toOptional() : std::nullopt;
        removeQuitNote(folder);
        for (const InterruptedBatch told : {InterruptedBatch::rolledBackAfterQuit, InterruptedBatch::importStoppedAtQuit}) {
            if (note == stoppedAtQuitNote(told))
                return told;
        }
        return InterruptedBatch::none;
    }
    const QString path = isDone ? done : pending;
    const auto bytes = read(path);
    const auto journal = bytes.ok() ? AtomicBatchJournal::decode(bytes.value()) : std::nullopt;
    // Not a journal we wrote, or one that leads out of the folder: kept aside for the user,
    // nothing is moved.
    if (!journal || !staysInFolder(folder, *journal)) {
        std::optional<QString> kept;
        moveAside(path, kept);
        removeQuitNote(folder);
        return AtomicFileStoreError::batchRecoveryFailed(
            journal ? QStringLiteral("上次未完成的恢复记录指向数据文件夹以外的位置，已放在一旁，文件保持现状。")
                    : QStringLiteral("无法读取上次未完成的恢复记录，文件保持现状。"));
    }
    if (isDone) {
        removeQuitNote(folder);
        if (const auto e = tidyUpBatch(folder, *journal)) {
            return AtomicFileStoreError::batchRecoveryFailed(
                QStringLiteral("上次的恢复已生效，但其临时文件未能清理：") + e->description());
        }
        return InterruptedBatch::completed;
    }
    // Whether the program quit while this batch was under way. The word stays as long
    // as the journal does, so that a start that cannot put the batch back tells it again.
    const auto quit = read(folder + QLatin1Char('/') + AtomicBatchJournal::quitName());
    const bool afterQuit = quit.ok() && quit.value() == AtomicBatchJournal::fingerprint(bytes.value());
    return finishRecordedBatch(folder, *journal, afterQuit);
}

std::vector<std::optional<AtomicBatchPlan>> AtomicFileStore::planBatch(const QString &folder,
                                                                        const AtomicBatchJournal &journal) const
{
    std::vector<std::optional<AtomicBatchPlan>> plans(size_t(journal.entries.size()));
    std::mutex hookLock;
    const AtomicBatchPlan::Look look = [](const QString &path) {
        AtomicBatchPlan::Seen seen;
        seen.identity = Identity::of(path);
        seen.present = seen.identity.has_value();
        return seen;
    };
    // Read only where a content is compared, on the plan's own thread.
    const AtomicBatchPlan::HashOf hashOf = [this, &hookLock](const QString &path) -> std::optional<QByteArray> {
        if (m_faultInjector) {
            const std::lock_guard<std::mutex> hold(hookLock);
            if (inject(Step::read, path))
                return std::nullopt;
        }
        const auto bytes = readWithoutHook(path);
        return bytes.ok() ? std::optional<QByteArray>(AtomicBatchJournal::contentHash(bytes.value())) : std::nullopt;
    };
    ParallelWork::forRanges(journal.entries.size(), [&](qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end; ++i)
            plans[size_t(i)].emplace(folder, journal.entries.at(i), look, hashOf);
    });
    return plans;
}

namespace {

// The backup copies that another program had put where the batch parks its own, kept aside.
QString foreignBackupsKeptText(const QStringList &kept)
{
    QString text;
    for (const QString &path : kept) {
        const QString name = QFileInfo(path).fileName();
        text += QStringLiteral("；") + name.left(name.lastIndexOf(QLatin1Char('-')))
                + QStringLiteral(" 不是恢复前的备份副本（其他程序放在那里），已保留为 ") + name;
    }
    return text;
}

} // namespace

std::optional<FileError> AtomicFileStore::carryOut(const QList<AtomicBatchPlan::Move> &moves, QStringList *keptAside) const
{
    for (const AtomicBatchPlan::Move &move : moves) {
        std::optional<FileError> e;
        switch (move.kind) {
        case AtomicBatchPlan::Move::Kind::rename: e = renameEntry(move.from, move.to, move.to); break;
        case AtomicBatchPlan::Move::Kind::renameToFreeName: e = renameToFreeName(move.from, move.to); break;
        case AtomicBatchPlan::Move::Kind::remove: e = remove(move.from); break;
        case AtomicBatchPlan::Move::Kind::keepAside: {
            const QString to = !move.to.isEmpty() ? move.to
                                                  : QFileInfo(move.from).path() + QLatin1Char('/') + freeKeptName(move.from, 2);
            e = renameToFreeName(move.from, to);
            if (!e && keptAside)
                keptAside->append(to);
            break;
        }
        }
        if (e)
            return e;
    }
    return std::nullopt;
}

Result<AtomicFileStore::InterruptedBatch, AtomicFileStoreError>
AtomicFileStore::finishRecordedBatch(const QString &folder, const AtomicBatchJournal &journal, bool afterQuit) const
{
    const auto plans = planBatch(folder, journal);
    bool allBack = true;
    bool allForward = true;
    QStringList gone;
    for (size_t i = 0; i < plans.size(); ++i) {
        allForward = allForward && plans.at(i)->forward();
        if (!plans.at(i)->back()) {
            allBack = false;
            gone.append(plans.at(i)->whyNotBack());
        }
    }
    const QString ended = afterQuit ? QStringLiteral("上次恢复完整配置备份时程序退出")
                                    : QStringLiteral("上次恢复完整配置备份时程序意外退出");
    // The usual way: every file as it was, each earlier content found where the batch's
    // steps left it, under whatever inode a tool gave it since.
    if (allBack) {
        if (const auto e = rollBackBatch(folder, journal)) {
            return AtomicFileStoreError::batchRecoveryFailed(
                QStringLiteral("上次未完成的恢复未能还原：") + e->description()
                + notPutBackText(folder, filesNotPutBack(folder, journal), true));
        }
        removeQuitNote(folder);
        return afterQuit ? InterruptedBatch::rolledBackAfterQuit : InterruptedBatch::rolledBack;
    }
    // An earlier content is gone: putting the rest back would mix two configurations (the
    // restored bindings with the old profiles, or the other way round). Where every new
    // content is there, the batch is carried through instead and takes effect.
    if (allForward) {
        QStringList keptAside;
        for (size_t i = 0; i < plans.size(); ++i) {
            if (const auto e = carryOut(*plans.at(i)->forward(), &keptAside)) {
                syncFolders(foldersOf(folder, journal));
                return AtomicFileStoreError::batchRecoveryFailed(
                    QStringLiteral("上次未完成的恢复无法还原，也未能完成：") + e->description()
                    + QStringLiteral("；下次启动时将再试") + notPutBackText(folder, gone, false));
            }
        }
        syncFolders(foldersOf(folder, journal));
        const QString pending = folder + QLatin1Char('/') + AtomicBatchJournal::pendingName();
        if (const auto e = renameEntry(pending, folder + QLatin1Char('/') + AtomicBatchJournal::doneName(), pending)) {
            return AtomicFileStoreError::batchRecoveryFailed(QStringLiteral("上次未完成的恢复未能完成：")
                                                             + e->description() + QStringLiteral("；下次启动时将再试。"));
        }
        syncFolder(folder);
        static_cast<void>(tidyUpBatch(folder, journal));
        removeQuitNote(folder);
        return AtomicFileStoreError::batchCompletedInstead(
            ended + QStringLiteral("，且有文件恢复前的内容已找不到，无法撤销这次恢复；为使各文件属于同一份配置，已完成这次恢复，配置现为备份中的内容")
            + foreignBackupsKeptText(keptAside) + notPutBackText(folder, gone, false));
    }
    // Neither way is open for every file. Carrying a file through beside files put back
    // would mix two configurations: each file goes back where it can, and the name of any
    // other holds nothing of the new one, nor what another program left there (kept aside).
    QStringList notBack;
    for (qsizetype i = qsizetype(plans.size()) - 1; i >= 0; --i) {
        const AtomicBatchPlan &plan = *plans.at(size_t(i));
        QStringList keptAside;
        if (const auto e = carryOut(plan.back() ? *plan.back() : plan.emptied(), &keptAside)) {
            syncFolders(foldersOf(folder, journal));
            return AtomicFileStoreError::batchRecoveryFailed(
                QStringLiteral("上次未完成的恢复未能还原：") + e->description()
                + notPutBackText(folder, filesNotPutBack(folder, journal), true));
        }
        if (!plan.back()) {
            notBack.prepend(plan.whyNotBack()
                            + (keptAside.isEmpty() ? QString()
                                                   : QStringLiteral("，其现有内容已另存为 ")
                                                         + QFileInfo(keptAside.first()).fileName()));
        }
    }
    static_cast<void>(endBatch(folder, journal, AtomicBatchJournal::pendingName()));
    removeQuitNote(folder);
    return AtomicFileStoreError::batchPartlyPutBack(
        ended + QStringLiteral("，恢复前的配置和备份中的配置都已不完整，无法撤销也无法完成这次恢复；为使各文件属于同一份配置，其余文件已保持恢复前的内容")
        + notPutBackText(folder, notBack, false));
}

QString AtomicFileStore::notPutBackReportName()
{
    return QStringLiteral("kestavon-restore-report.txt");
}

QString AtomicFileStore::notPutBackText(const QString &folder, const QStringList &files, bool journalKept) const
{
    const QString again = journalKept ? QStringLiteral("下次启动时将再次还原。") : QString();
    if (files.isEmpty())
        return journalKept ? QStringLiteral("；各文件已是恢复前的内容，下次启动时将再次检查。")
                           : QStringLiteral("；各文件已是恢复前的内容。");
    if (files.size() <= notPutBackNamesShown)
        return QStringLiteral("；") + files.join(QStringLiteral("；")) + QStringLiteral("。") + again;
    // A message stays a few lines long however many files there are: the count and the
    // first names; every name goes to a file in the data folder.
    const QString report = folder + QLatin1Char('/') + notPutBackReportName();
    QString where;
    if (const auto e = replaceAtomically((files.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8(), report))
        where = QStringLiteral("完整清单未能写入（") + e->description() + QStringLiteral("）。");
    else
        where = QStringLiteral("完整清单见数据文件夹中的 ") + notPutBackReportName() + QStringLiteral("。");
    return QStringLiteral("；共 ") + QString::number(files.size()) + QStringLiteral(" 个文件未还原，其中 ")
           + files.mid(0, notPutBackNamesShown).join(QStringLiteral("；")) + QStringLiteral("；…… ") + where + again;
}
