// The configuration store's side of the full local backup: collecting the whole state,
// and restoring a backup as one batch of file writes.
#include "model/ConfigStore.h"

#include "model/DataFolderClaim.h"
#include "model/JsonFields.h"
#include "model/ParallelWork.h"
#include "model/WakeSettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <vector>

namespace {

QList<ActionItem> onlyStickyNotes(const QList<ActionItem> &actions)
{
    QList<ActionItem> notes;
    for (const ActionItem &a : actions) {
        if (a.type == ActionType::stickyNote)
            notes.append(a);
    }
    return notes;
}

// A configuration as the store keeps it on disk: no sticky notes, normalised.
AppConfiguration storedForm(const AppConfiguration &configuration)
{
    AppConfiguration c = configuration;
    c.removeStickyNoteActions();
    return ConfigStore::normalizedConfiguration(c);
}

} // namespace

Result<KestavonFullBackup, KestavonFullBackupError> ConfigStore::makeFullBackup()
{
    return makeFullBackup(WakeSettingsStore::shared());
}

Result<KestavonFullBackup, KestavonFullBackupError> ConfigStore::makeFullBackup(const WakeSettingsStore &wakeSettings)
{
    QList<KestavonBackupAppProfile> profiles;
    for (const AppProfileBinding &binding : m_appProfileBindings) {
        const auto configuration = loadProfileConfiguration(binding.id);
        if (!configuration)
            return KestavonFullBackupError::profileUnavailable(binding.displayName);
        profiles.append(KestavonBackupAppProfile{binding, *configuration});
    }
    return KestavonFullBackup(m_defaultConfiguration, profiles, m_globalStickyNotes, wakeSettings.settings());
}

// Everything a restore writes and then takes into memory.
struct ConfigStore::PreparedRestore
{
    AppConfiguration defaultConfiguration;
    QList<AppProfileBinding> bindings;
    QList<ActionItem> notes;
    WakeSettingsStore::PreparedRestore wake;
    QList<AtomicFileWrite> writes;
};

// A restore under way on a thread of its own: first decoding and preparing, then
// writing. The thread leaves its result here; the store's thread reads it once the
// thread has finished.
struct ConfigStore::RunningRestore
{
    WakeSettingsStore *wakeSettings = nullptr;
    QThread *thread = nullptr;
    std::atomic<bool> cancel{false};
    std::atomic<qint64> shownPercent{-1};
    enum class Step { preparing, writing } step = Step::preparing;
    std::optional<PreparedRestore> prepared;
    std::optional<FullBackupRestoreError> error;
    // Why the backup file could not be read (its own text), or null.
    QString readFailure;
    QStringList kept;
    AtomicBatchKept keptCopies;
    // The program's end came while the batch was being written, and left word of it in
    // the data folder (taken back once the batch has ended after all).
    bool quitNoted = false;
};

std::optional<FullBackupRestoreError> ConfigStore::restoreFullBackup(const KestavonFullBackup &backup)
{
    return restoreFullBackup(backup, WakeSettingsStore::shared());
}

QString ConfigStore::restoreRunningText()
{
    return QStringLiteral("正在恢复本机配置，恢复结束前不能保存");
}

Result<ConfigStore::PreparedRestore, FullBackupRestoreError>
ConfigStore::prepareRestore(const KestavonFullBackup &decoded, const WakeSettingsStore &wakeSettings,
                            const std::atomic<bool> *cancel) const
{
    const auto cancelled = [cancel] { return cancel && cancel->load(); };
    if (decoded.version != 1)
        return FullBackupRestoreError(KestavonFullBackupError::unsupportedVersion(decoded.version));

    const KestavonFullBackup &backup = decoded;
    const auto restoringPaths = [&backup](AppConfiguration configuration) {
        configuration.actions = KestavonFullBackup::restoringPaths(configuration.actions, backup.pathMetadata);
        return configuration;
    };

    // Two profiles with one id would share one file; two with one application would
    // leave the second unreachable. Either way the backup is not one we wrote.
    QSet<QUuid> ids;
    QSet<QString> bundles;
    for (const KestavonBackupAppProfile &entry : backup.appProfiles) {
        if (ids.contains(entry.binding.id) || bundles.contains(entry.binding.bundleIdentifier))
            return FullBackupRestoreError(KestavonFullBackupError::invalidFormat());
        ids.insert(entry.binding.id);
        bundles.insert(entry.binding.bundleIdentifier);
    }

    // The new state, prepared in memory.
    PreparedRestore prepared;
    prepared.defaultConfiguration = storedForm(restoringPaths(backup.defaultProfile));
    for (const KestavonBackupAppProfile &entry : backup.appProfiles)
        prepared.bindings.append(entry.binding);
    prepared.notes = onlyStickyNotes(KestavonFullBackup::restoringPaths(backup.globalStickyNotes, backup.pathMetadata));
    prepared.wake = wakeSettings.prepareRestore(backup.wakeSettings);

    // Every file of the restore, written as one batch; the wake settings last.
    QList<AtomicFileWrite> &writes = prepared.writes;
    writes.reserve(backup.appProfiles.size() + 4);
    writes.append({prepared.defaultConfiguration.encoded(), m_configURL});
    writes.append({AppProfileBinding::encodedList(prepared.bindings), m_bindingsURL});
    writes.append({JsonFields::encode(ActionItem::listToJson(prepared.notes)), m_stickyNotesURL});
    // Thousands of profiles: encoded side by side; a stop is seen between profiles.
    const qsizetype profiles = backup.appProfiles.size();
    std::vector<QByteArray> encoded(profiles);
    ParallelWork::forRanges(profiles, [&](qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end && !cancelled(); ++i)
            encoded[i] = storedForm(restoringPaths(backup.appProfiles.at(i).profile)).encoded();
    });
    if (cancelled())
        return restoreCancelled();
    for (qsizetype i = 0; i < profiles; ++i)
        writes.append({std::move(encoded[i]), profileURL(backup.appProfiles.at(i).binding.id)});
    // The profile files that the backup does not hold go aside with the batch.
    auto away = profileFilesTakenAway(ids);
    if (!away.ok())
        return FullBackupRestoreError(AtomicFileStoreError::writeFailed(away.error()));
    writes += away.value();
    writes.append(prepared.wake.write);
    if (cancelled())
        return restoreCancelled();
    // A file that the next start could not load is not written. A backup within its own
    // bound may still give a larger file: normalising gives every action that comes
    // without an icon its default one.
    const qint64 maximum = m_files->maximumFileBytes();
    for (const AtomicFileWrite &w : std::as_const(writes)) {
        if (!w.removes && w.data.size() > maximum)
            return FullBackupRestoreError(AtomicFileStoreError::writeFailed(FileError::withReason(
                FileError::Operation::write, w.destination, DataFolderWriter::tooLargeReason(maximum))));
    }
    return prepared;
}

Result<QList<AtomicFileWrite>, FileError> ConfigStore::profileFilesTakenAway(const QSet<QUuid> &kept) const
{
    // Only regular files of our own names: anything else in the folder is the user's.
    static const QRegularExpression profileFile(QStringLiteral(
        "^([0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12})\\.json(\\.backup)?$"));
    const auto listed = m_files->list(m_profilesDirectory);
    if (!listed.ok())
        return listed.error();
    // Whether each name is a regular file; a name not listed is absent.
    QHash<QString, bool> regular;
    regular.reserve(listed.value().size());
    for (const AtomicFileStore::FolderEntry &e : listed.value())
        regular.insert(e.name, e.regular);
    const auto regularOrAbsent = [&regular](const QString &name) { return regular.value(name, true); };
    QList<AtomicFileWrite> writes;
    QSet<QUuid> others;
    for (const AtomicFileStore::FolderEntry &e : listed.value()) {
        const auto match = profileFile.match(e.name);
        if (!match.hasMatch())
            continue;
        const QUuid id = QUuid::fromString(match.captured(1));
        if (kept.contains(id) || others.contains(id))
            continue;
        // Only a profile file goes aside: the backup copy a deleted profile left stays
        // as it is.
        const QString name = match.captured(1) + QStringLiteral(".json");
        if (regular.value(name, false) && regularOrAbsent(name + QStringLiteral(".backup"))) {
            others.insert(id);
            writes.append({QByteArray(), profileURL(id), true});
        }
    }
    return writes;
}

QString ConfigStore::takeAwayUnboundProfiles()
{
    // After a restore the start could make neither old nor new, no profile file stays that
    // no binding names (its list may be lost): it goes aside as a restore takes a profile
    // away. Only where the list is known: read, or neither it nor its backup copy there.
    const QString backup = AtomicFileStore::backupPath(m_bindingsURL);
    const auto list = m_files->loadBindingList(m_bindingsURL, backup, AtomicFileStore::Repair::never);
    if (!list.ok() && (list.error().kind() != AtomicFileStoreError::Kind::filesNotFound || AtomicFileStore::exists(backup)))
        return QString();
    QSet<QUuid> bound;
    for (const AppProfileBinding &b : list.ok() ? list.value().value : QList<AppProfileBinding>())
        bound.insert(b.id);
    const auto away = profileFilesTakenAway(bound);
    if (!away.ok() || away.value().isEmpty())
        return QString();
    AtomicBatchKept kept;
    AtomicBatchControl control;
    control.kept = &kept;
    const QString told = QStringLiteral("应用配置列表现有 %1 个应用；另有 %2 个应用配置文件不属于其中任何应用")
                             .arg(bound.size())
                             .arg(away.value().size());
    if (const auto e = m_files->writeBatch(away.value(), control))
        return told + QStringLiteral("，未能移开：") + e->description();
    return told + QStringLiteral("，已移为各自的备份副本（文件名后加 .backup），在 ") + m_profilesDirectory
           + QStringLiteral(" 中。") + keptBackupCopiesText(kept);
}

FullBackupRestoreError ConfigStore::restoreCancelled() const
{
    return FullBackupRestoreError(
        AtomicFileStoreError::writeFailed(FileError(FileError::Operation::write, m_configURL, ECANCELED)));
}

std::optional<FullBackupRestoreError> ConfigStore::keepDamagedBytesOf(const PreparedRestore &prepared,
                                                                      WakeSettingsStore &wakeSettings,
                                                                      QStringList &kept)
{
    // Files that a load could not use are kept aside before the batch pushes them out.
    // Only the few such files are looked at, however many the batch writes.
    QStringList names;
    if (const auto failure = wakeSettings.keepDamagedBytes(names))
        return FullBackupRestoreError(AtomicFileStoreError::writeFailed(*failure));
    kept += names;
    if (!m_writer.hasDamagedFiles())
        return std::nullopt;
    for (const AtomicFileWrite &w : prepared.writes) {
        names.clear();
        if (const auto failure = m_writer.keepDamagedBytes(w.destination, names))
            return FullBackupRestoreError(AtomicFileStoreError::writeFailed(*failure));
        kept += names;
    }
    return std::nullopt;
}

void ConfigStore::keepEarlierBackupsOf(PreparedRestore &prepared, const WakeSettingsStore &wakeSettings) const
{
    // A restore removes no safety copy it did not write. A backup copy that the program's
    // own last save of the file made is replaced as that save's successor would replace
    // it; any other (an earlier restore's, another program's, one from before this start)
    // stays under a kept name, unless its bytes are still there anyway.
    for (AtomicFileWrite &w : prepared.writes) {
        if (!w.removes)
            w.keepsEarlierBackup = w.destination == prepared.wake.write.destination ? !wakeSettings.backupIsOwn()
                                                                                     : !m_writer.backupIsOwn(w.destination);
    }
}

QString ConfigStore::keptBackupCopiesText(const AtomicBatchKept &kept)
{
    if (kept.paths.isEmpty())
        return QString();
    QStringList names;
    QStringList folders;
    for (const QString &path : kept.paths) {
        const QFileInfo info(path);
        if (names.size() < AtomicFileStore::notPutBackNamesShown)
            names.append(info.fileName());
        if (!folders.contains(info.path()))
            folders.append(info.path());
    }
    QString text = QStringLiteral("恢复前的 %1 份备份副本已另行保留（").arg(kept.paths.size()) + names.join(QStringLiteral("、"))
                   + (kept.paths.size() > names.size() ? QStringLiteral(" 等") : QString()) + QStringLiteral("），在 ")
                   + folders.join(QStringLiteral(" 和 ")) + QStringLiteral(" 中；这样的副本每个文件只保留最近的 %1 份，")
                                                              .arg(AtomicFileStore::keptCopies)
                   + QStringLiteral("这些文件现共有 %1 份").arg(kept.copies);
    if (kept.removed > 0)
        text += QStringLiteral("，更早的 %1 份已删除").arg(kept.removed);
    return text + QStringLiteral("。");
}

void ConfigStore::takeRestoredState(const PreparedRestore &prepared, WakeSettingsStore &wakeSettings,
                                    const QStringList &kept, const AtomicBatchKept &keptCopies)
{
    if (!kept.isEmpty())
        setPersistenceMessage(DataFolderWriter::keptAsideText(m_configURL, kept));
    m_restoreNote = keptBackupCopiesText(keptCopies);
    // Written. From here on a save prepared before the restore is stale.
    m_restoreGeneration += 1;
    // What the batch wrote is this program's own: no later save keeps it aside.
    for (const AtomicFileWrite &w : prepared.writes)
        m_writer.noteOnDisk(w.destination);
    wakeSettings.applyRestoredSettings(prepared.wake.settings);
    setDefaultConfiguration(prepared.defaultConfiguration);
    setAppProfileBindings(prepared.bindings);
    setGlobalStickyNotes(prepared.notes);
    m_stickyNotesUnsaved = false;
    m_settingsWheelProfileSelection = ProfileSelection::defaultProfile();
    Q_EMIT changed();
    Q_EMIT wheelConfigurationDidChange();
    Q_EMIT kestavonFullBackupDidRestore();
}

std::optional<FullBackupRestoreError> ConfigStore::restoreFullBackup(const KestavonFullBackup &decoded,
                                                                     WakeSettingsStore &wakeSettings)
{
    if (const QString refused = writeRefusal(); !refused.isNull())
        return FullBackupRestoreError(AtomicFileStoreError::writeFailed(
            FileError::withReason(FileError::Operation::write, m_configURL, refused)));
    auto prepared = prepareRestore(decoded, wakeSettings);
    if (!prepared.ok())
        return prepared.error();
    QStringList kept;
    if (auto failure = keepDamagedBytesOf(prepared.value(), wakeSettings, kept))
        return failure;
    keepEarlierBackupsOf(prepared.value(), wakeSettings);
    AtomicBatchKept keptCopies;
    AtomicBatchControl control;
    control.kept = &keptCopies;
    if (const auto failure = m_files->writeBatch(prepared.value().writes, control))
        return FullBackupRestoreError(*failure);
    takeRestoredState(prepared.value(), wakeSettings, kept, keptCopies);
    return std::nullopt;
}

// ---- The restore on a thread of its own ---------------------------------------------

bool ConfigStore::startFullBackupRestore(const QByteArray &backupFile, WakeSettingsStore &wakeSettings)
{
    return startFullBackupRestore([backupFile]() -> Result<QByteArray, QString> { return backupFile; }, wakeSettings);
}

bool ConfigStore::startFullBackupRestore(std::function<Result<QByteArray, QString>()> readFile,
                                         WakeSettingsStore &wakeSettings)
{
    if (m_runningRestore)
        return false;
    auto run = std::make_shared<RunningRestore>();
    run->wakeSettings = &wakeSettings;
    m_runningRestore = run;
    // Decoding and preparing read nothing of the store that changes: the paths are set
    // at start-up, and the wake-settings store only lends its encoder and file name.
    run->thread = QThread::create([this, run, readFile = std::move(readFile)] {
        auto backupFile = readFile();
        if (!backupFile.ok()) {
            run->readFailure = std::move(backupFile).error();
            return;
        }
        auto decoded = KestavonFullBackup::decodeJSON(backupFile.value());
        if (!decoded.ok()) {
            run->error = FullBackupRestoreError(decoded.error());
            return;
        }
        if (run->cancel.load()) {
            run->error = restoreCancelled();
            return;
        }
        auto prepared = prepareRestore(decoded.value(), *run->wakeSettings, &run->cancel);
        if (!prepared.ok())
            run->error = prepared.error();
        else
            run->prepared = std::move(prepared).value();
    });
    connect(run->thread, &QThread::finished, this, [this, run] { continueRestore(run); });
    run->thread->start();
    return true;
}

void ConfigStore::continueRestore(const std::shared_ptr<RunningRestore> &run)
{
    // The late end of a restore ended while it prepared: only its thread is left to tidy.
    // Its thread has sent "finished" and is about to end.
    const auto tidyThread = [&run] {
        run->thread->wait();
        run->thread->deleteLater();
        run->thread = nullptr;
    };
    if (m_endedRestores.contains(run)) {
        if (run->thread)
            tidyThread();
        m_endedRestores.removeOne(run);
        return;
    }
    // Already done by abandonFullBackupRestore, or not this restore's thread.
    if (m_runningRestore != run || !run->thread)
        return;
    tidyThread();
    if (run->quitNoted) {
        // The quit stopped the batch, which put every file back (or left its journal for
        // the next start): either way the next start tells that the quit stopped it. A
        // batch that took effect first needs no word.
        if (run->error || !run->readFailure.isNull())
            m_files->noteStoppedAtQuit(m_paths.applicationSupportDirectory());
        else
            m_files->forgetQuitDuringBatch(m_paths.applicationSupportDirectory());
    }
    if (!run->readFailure.isNull()) {
        endRestore(run, run->readFailure);
        return;
    }
    if (run->error) {
        endRestore(run, run->error->description());
        return;
    }
    if (run->step == RunningRestore::Step::writing) {
        takeRestoredState(*run->prepared, *run->wakeSettings, run->kept, run->keptCopies);
        endRestore(run, QString());
        return;
    }
    if (run->cancel.load()) {
        endRestore(run, FileError(FileError::Operation::write, m_configURL, ECANCELED).description());
        return;
    }
    if (auto failure = keepDamagedBytesOf(*run->prepared, *run->wakeSettings, run->kept)) {
        endRestore(run, failure->description());
        return;
    }
    keepEarlierBackupsOf(*run->prepared, *run->wakeSettings);
    run->step = RunningRestore::Step::writing;
    const AtomicFileStore *files = m_files;
    ConfigStore *self = this; // waited for by the destructor
    run->thread = QThread::create([files, run, self] {
        AtomicBatchControl control;
        control.cancel = &run->cancel;
        control.kept = &run->keptCopies;
        control.progress = [run, self](qsizetype done, qsizetype total) {
            // Told once per percent: the window redraws at most a hundred times.
            const qint64 percent = total > 0 ? qint64(done) * 100 / total : 100;
            if (run->shownPercent.exchange(percent) == percent)
                return;
            QMetaObject::invokeMethod(
                self, [self, done, total] { Q_EMIT self->fullBackupRestoreProgress(done, total); },
                Qt::QueuedConnection);
        };
        if (const auto failure = files->writeBatch(run->prepared->writes, control))
            run->error = FullBackupRestoreError(*failure);
    });
    connect(run->thread, &QThread::finished, this, [this, run] { continueRestore(run); });
    run->thread->start();
}

void ConfigStore::endRestore(const std::shared_ptr<RunningRestore> &run, const QString &failure)
{
    if (m_runningRestore != run)
        return;
    m_runningRestore.reset();
    Q_EMIT fullBackupRestoreFinished(failure);
}

void ConfigStore::abandonFullBackupRestore(QDeadlineTimer deadline)
{
    if (const std::shared_ptr<RunningRestore> run = m_runningRestore) {
        run->cancel.store(true);
        if (run->step == RunningRestore::Step::preparing && run->thread) {
            // Nothing is written yet: the restore ends now and saves work again at once;
            // its thread stops at its next profile and is waited for below. The next
            // start tells that the quit stopped it.
            m_files->noteStoppedAtQuit(m_paths.applicationSupportDirectory());
            m_endedRestores.append(run);
            endRestore(run, restoreCancelled().description());
        } else if (run->thread && !waitForWritingThread(run, deadline)) {
            // Still writing: the journal puts it back at the next start. The store goes on
            // refusing to save, so that nothing mixes with the files under way.
            return;
        } else {
            // A batch that had taken effect is taken into memory; one that was cancelled
            // has put everything back.
            continueRestore(run);
            if (m_runningRestore == run)
                endRestore(run, FileError(FileError::Operation::write, m_configURL, ECANCELED).description());
        }
    }
    // The program does not end while a thread of a restore still runs, as far as the
    // deadline allows.
    for (const std::shared_ptr<RunningRestore> &ended : QList(m_endedRestores)) {
        if (ended->thread && ended->thread->wait(deadline))
            continueRestore(ended);
    }
}

bool ConfigStore::waitForWritingThread(const std::shared_ptr<RunningRestore> &run, QDeadlineTimer deadline)
{
    // Should the end come before the batch has put everything back, the next start tells
    // that the quit stopped the restore, not a crash.
    if (!run->quitNoted) {
        m_files->noteQuitDuringBatch(m_paths.applicationSupportDirectory());
        run->quitNoted = true;
    }
    return run->thread->wait(deadline);
}

bool ConfigStore::hasRestoreThread() const
{
    return (m_runningRestore && m_runningRestore->thread) || !m_endedRestores.isEmpty();
}

ConfigStore::~ConfigStore()
{
    if (m_claim)
        m_claim->setStillWriting({});
    QList<std::shared_ptr<RunningRestore>> runs = m_endedRestores;
    if (m_runningRestore)
        runs.append(m_runningRestore);
    for (const std::shared_ptr<RunningRestore> &run : runs) {
        run->cancel.store(true);
        if (run->thread) {
            run->thread->wait();
            delete run->thread;
            run->thread = nullptr;
        }
    }
}
