#pragma once
// Owns the user's wheel configuration while the program runs and keeps it on disk: the
// global configuration ("config.json"), the application-profile bindings
// ("app-profiles.json"), the global sticky notes ("sticky-notes.json") and one file per
// application profile ("profiles/<UUID>.json"). Creating the store loads every file,
// adopts what older releases left, repairs what it loads and writes back what it
// repaired. Application-profile configurations are never cached: they are read from
// their files every time they are asked for.
#include "model/ActionItem.h"
#include "model/AppConfiguration.h"
#include "model/AppProfileBinding.h"
#include "model/AtomicFileStore.h"
#include "model/DataFolderWriter.h"
#include "model/FullBackupRestoreError.h"
#include "model/KestavonFullBackup.h"
#include "model/KestavonPaths.h"
#include "model/ProfileSelection.h"
#include "model/StickyNoteSaveResult.h"

#include <QHash>
#include <QSet>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QDeadlineTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DataFolderClaim;
class WakeSettingsStore;

class ConfigStore final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(AppConfiguration defaultConfiguration READ defaultConfiguration NOTIFY defaultConfigurationChanged)
    Q_PROPERTY(QList<AppProfileBinding> appProfileBindings READ appProfileBindings NOTIFY appProfileBindingsChanged)
    Q_PROPERTY(QList<ActionItem> globalStickyNotes READ globalStickyNotes NOTIFY globalStickyNotesChanged)
    Q_PROPERTY(QString persistenceMessage READ persistenceMessage WRITE setPersistenceMessage NOTIFY persistenceMessageChanged)

public:
    // What the store needs to know about the application in front; set by the
    // application at start-up (the model does not talk to the desktop itself).
    struct FrontmostApplicationProvider
    {
        std::function<bool()> isOwnAppFrontmost;
        std::function<std::optional<QString>()> frontmostBundleIdentifier;
    };

    // A load outcome: the value or nothing, and a status text or nothing (null).
    template <typename T>
    struct Loaded
    {
        std::optional<T> value;
        QString message;
    };

    // claim: the program's hold on the data folder's lock, which every write of the store
    // (and of the wake settings) asks about first; without one (tests) the store writes
    // whenever it can.
    explicit ConfigStore(const KestavonPaths &paths = KestavonPaths(),
                         const AtomicFileStore *files = &AtomicFileStore::shared(),
                         QObject *parent = nullptr, DataFolderClaim *claim = nullptr);
    ~ConfigStore() override;
    static ConfigStore &shared();

    void setFrontmostApplicationProvider(FrontmostApplicationProvider provider);

    // ---- Published state ---------------------------------------------------------
    AppConfiguration defaultConfiguration() const { return m_defaultConfiguration; }
    QList<AppProfileBinding> appProfileBindings() const { return m_appProfileBindings; }
    QList<ActionItem> globalStickyNotes() const { return m_globalStickyNotes; }
    // The status text of the latest load or save problem; a null string when none.
    QString persistenceMessage() const { return m_persistenceMessage; }
    void setPersistenceMessage(const QString &message);
    // Every status text of the start-up, in order; persistenceMessage holds the first.
    QStringList startUpMessages() const { return m_startUpMessages; }
    void clearPersistenceMessage() { setPersistenceMessage(QString()); }

    // The profile the settings window is editing; none while it is not shown.
    std::optional<ProfileSelection> settingsWheelProfileSelection() const
    {
        return m_settingsWheelProfileSelection;
    }
    void setSettingsWheelProfileSelection(const std::optional<ProfileSelection> &selection)
    {
        m_settingsWheelProfileSelection = selection;
    }

    QString configURL() const { return m_configURL; }
    QString bindingsURL() const { return m_bindingsURL; }
    QString stickyNotesURL() const { return m_stickyNotesURL; }
    QString profilesDirectory() const { return m_profilesDirectory; }
    QString profileURL(const QUuid &bindingID) const;

    // ---- New values --------------------------------------------------------------
    static AppConfiguration newDefaultConfiguration();
    static ActionItem newDefaultStickyNote();

    // ---- Resolving and loading ---------------------------------------------------
    // The configuration to show or edit for a profile, normalised, with the global
    // sticky notes merged in. Reads an application profile's file on every call.
    AppConfiguration configuration(const ProfileSelection &selection);
    // The profile whose configuration the wheel uses now.
    ProfileSelection profileSelectionForFrontmostApp() const;
    // The same for a front application the caller has already asked the desktop about
    // (ownApplicationInFront: one of our windows is active).
    ProfileSelection profileSelectionForApplication(bool ownApplicationInFront,
                                                    const std::optional<QString> &bundleIdentifier) const;
    ProfileSelection enabledSelection(const ProfileSelection &candidate,
                                      const QList<AppProfileBinding> &bindings) const;
    // Reads one profile file, normalised; a status text replaces persistenceMessage.
    std::optional<AppConfiguration> loadProfileConfiguration(const QUuid &bindingID);
    // The configuration of a profile, as configuration() gives it, for a change that is
    // written straight back (a copy into that profile). None, with the failure in `failure`
    // and persistenceMessage, when the profile's file is there but neither it nor its
    // backup copy can be read: a write would replace what is still on disk.
    std::optional<AppConfiguration> configurationToChange(const ProfileSelection &selection, QString *failure);

    // ---- Saving and profile operations -------------------------------------------
    // Saves a configuration as the settings window edits it: its sticky notes go to the
    // global list (written when they changed or their last write failed), the rest to the
    // profile's file. Returns the failure text of the first write that failed (also in
    // persistenceMessage); null when everything reached the disk or there was nothing to
    // write (a profile that has no binding any more).
    [[nodiscard]] QString saveConfiguration(const AppConfiguration &configuration, const ProfileSelection &selection);
    // A save of a configuration worked out ahead of it: the profile's file as the save
    // would encode it, and what the save would be refused with for its size (the words it
    // reports; null when the files fit).
    struct PreparedSave
    {
        QString refusal;
        QString path;
        AppConfiguration stored; // the configuration as its file holds it
        QByteArray encoded;
    };
    // The preparation of a save of the profile's configuration, as saveConfiguration makes
    // it (the sticky notes to their own list, normalised, the same encoder, the writer's
    // bound), as a function that reads nothing of the store: it may run on any thread.
    // Checking a large configuration costs what encoding it costs (a second and more at
    // 64 MiB), so a command that must know before it tells runs it away from the window.
    std::function<PreparedSave(const AppConfiguration &)> saveChecker(const ProfileSelection &selection) const;
    // Keeps the encoded file of a prepared save (that fits): the next save of the profile
    // writes those bytes when it writes that same configuration, instead of encoding it
    // again on this thread. Any other save of the profile's file forgets them.
    void offerPreparedSave(PreparedSave prepared);
    // What every save of the profile is refused with now (a restore runs), in the words
    // the save reports; null when none.
    QString saveRefusal(const ProfileSelection &selection) const;
    void setProfileConfigEnabled(const ProfileSelection &selection, bool enabled);
    // None when the application has a profile already, or the list of profiles cannot be
    // written (a restore runs, or the list would pass the size a load reads: told).
    std::optional<QUuid> addAppProfile(const QString &bundleIdentifier, const QString &displayName);
    std::optional<QUuid> addAppProfile(const QUuid &id, const QString &bundleIdentifier, const QString &displayName);
    void deleteAppProfile(const QUuid &bindingID);

    // ---- Global sticky notes (ConfigStoreStickyNotes.cpp) ----------------------------
    // Changes a global note and writes the list; tells whether the text reached the file
    // (a missing note changes and announces nothing). The change is taken into the list
    // only once it is on disk: a text the disk refused stays the note window's alone (it
    // shows it unsaved), and nothing else writes or shows it in the meantime.
    [[nodiscard]] StickyNoteSaveResult updateStickyNote(const QUuid &noteID, const std::optional<QString> &label,
                                                        const std::optional<QString> &content);
    // Puts a note back into the global list with its own id, label and text, as a copied
    // note is added (the list sorted by label), so that the text of a note deleted while
    // its window was open is not lost; a note that has the id takes the text instead.
    [[nodiscard]] StickyNoteSaveResult restoreStickyNote(const ActionItem &note);
    QUuid resolveGlobalStickyNote(const ActionItem &action);
    void deleteStickyNote(const ActionItem &action);

    // ---- Full local backup (ConfigStoreBackup.cpp) ---------------------------------
    // Collects the whole state: the global configuration, every application profile
    // with its binding, the global sticky notes and the wake settings (of the shared
    // wake-settings store unless one is given). Writes nothing; fails with
    // profileUnavailable, naming the profile, when a profile's file cannot be loaded.
    Result<KestavonFullBackup, KestavonFullBackupError> makeFullBackup();
    Result<KestavonFullBackup, KestavonFullBackupError> makeFullBackup(const WakeSettingsStore &wakeSettings);
    // Checks a decoded backup, writes all of its files as one batch (rolled back as a
    // whole when one write fails), and only then takes the restored state into memory,
    // applies the wake settings and announces the restore. On failure the disk and the
    // memory are as they were.
    std::optional<FullBackupRestoreError> restoreFullBackup(const KestavonFullBackup &backup);
    std::optional<FullBackupRestoreError> restoreFullBackup(const KestavonFullBackup &backup,
                                                            WakeSettingsStore &wakeSettings);
    // After a restore the data folder holds what the backup holds: the profile files of
    // profiles that are not in it become backup copies (as the old content of every file
    // the restore replaces does; "<name>.backup-<N>" where a backup copy is there). No
    // safety copy the restore did not write goes: an earlier backup copy of a file it
    // writes is kept too, unless the store's own last save made it (keepEarlierBackupsOf).
    //
    // The same restore from a backup file's bytes, without holding up this thread: the
    // bytes are decoded and the files written on a thread of their own, while
    // fullBackupRestoreProgress tells how far it is; the restored state is taken into
    // memory and announced on this thread, and then fullBackupRestoreFinished tells the
    // outcome. While it runs, nothing else writes to the data folder (a save fails and
    // says why; a profile read is answered from what is on disk without repairing
    // anything). False, and nothing starts, while another restore runs.
    bool startFullBackupRestore(const QByteArray &backupFile, WakeSettingsStore &wakeSettings);
    // The same with the backup file read on that thread too (a backup of tens of
    // megabytes takes a tenth of a second and more to read): `readFile` gives its bytes,
    // or the text of why they cannot be read, which ends the restore as its failure.
    bool startFullBackupRestore(std::function<Result<QByteArray, QString>()> readFile,
                                WakeSettingsStore &wakeSettings);
    bool isRestoringFullBackup() const { return m_runningRestore != nullptr; }
    // Stops a running restore when the program ends: its writing stops at the next file
    // and puts back what it wrote, waiting up to the deadline. What is still under way
    // then is put back by the next start (the journal), which tells that the quit stopped
    // the restore (the word left beside the journal). A restore whose files were all
    // written is taken into memory instead, so that nothing saved afterwards mixes the two.
    void abandonFullBackupRestore(QDeadlineTimer deadline);
    // Whether a thread of a restore still runs (also one of a restore already ended).
    bool hasRestoreThread() const;
    // Why a save fails while a restore runs.
    static QString restoreRunningText();
    // Why nothing may write the data folder now: a full-backup restore replaces it
    // (restoreRunningText), or the lock's words (takeDataFolderLock), or a null string.
    // The restore command and the note of a quit ask here before they write.
    QString writeRefusal();
    // The program quits while a preset import is under way, before it was taken in: leaves
    // word of it for the next start (AtomicFileStore::noteStoppedAtQuit), where the folder
    // may be written.
    void noteImportStoppedAtQuit();
    // The data folder's lock (ConfigStoreFolderLock.cpp). Looks only: why nothing may be
    // written now because this program does not hold the lock, or has not yet made the
    // edits kept meanwhile (its take-up waits to run, or could not write them all), as
    // last found; null when it may write.
    QString dataFolderLockRefusal() const;
    // The same before a write: a lock not held is tried now (taken, the take-up is queued
    // and its words returned), and a held one is looked at again (its file still ours).
    QString takeDataFolderLock();
    // When takeDataFolderLock refuses: the user's edit is kept, as `replay` makes it
    // again, to be made on the folder as read once the lock is held (in the order the
    // edits came; replay returns false when it can no longer be made, its owner gone
    // counting as done), and true is returned: the caller changes only what it holds in
    // memory, and the writer refuses its writes. `files`: what the edit changes, the first
    // named when it cannot be made. `sets`: what the edit sets whatever was there (a
    // profile's file, a switch): a kept edit that set the same goes, this one is made in
    // its stead. With `replacesFiles` it replaces its files as a whole (a configuration
    // saved from the settings window) and is made again only when none of them changed
    // meanwhile. An edit stays kept until its writes are on disk.
    bool keepEditWhileWaiting(QObject *owner, std::function<bool()> replay, const QStringList &files,
                              const QString &sets = QString(), bool replacesFiles = false);
    // A write into the data folder failed (its words told already): a take-up keeps the
    // edit that made it.
    void noteWriteFailed() { ++m_writeFailures; }
    // The edits that could not be made on the folder as read once the lock was held: the
    // files that keep what was saved there, and what to do.
    static QString editsNotWrittenText(const QStringList &paths);
    // The edits that the take-up could not write (the disk refused): the files they
    // change, kept and tried again.
    static QString editsKeptText(const QStringList &paths);
    // Grows by one with every successful restore, before anything is announced. A save
    // prepared before a restore carries an older value and must not be written.
    quint64 restoreGeneration() const { return m_restoreGeneration; }
    // What the last restore that took effect kept beside the files it wrote (their earlier
    // backup copies, keptBackupCopiesText), for the restore's own message; null when nothing.
    QString restoreNote() const { return m_restoreNote; }
    static QString keptBackupCopiesText(const AtomicBatchKept &kept);

    static AppConfiguration normalizedConfiguration(const AppConfiguration &configuration);
    // After a load that took a file's backup copy in its place.
    static QString recoveryText(const QString &path, const std::optional<QString> &preserved);

Q_SIGNALS:
    void defaultConfigurationChanged();
    void appProfileBindingsChanged();
    void globalStickyNotesChanged();
    void persistenceMessageChanged();
    // The store's explicit change signal (sent where an operation says so).
    void changed();
    // After each change made through the store's operations; never during start-up.
    void wheelConfigurationDidChange();
    // After a full backup was restored.
    void kestavonFullBackupDidRestore();
    // Asks the settings window to save its pending draft at once (before a backup).
    void kestavonFlushSettingsDraft();
    // A restore started by startFullBackupRestore: steps done out of all (its files are
    // written, then put in place), and its end: a null failure when it was restored
    // (after kestavonFullBackupDidRestore), else the text of what went wrong.
    void fullBackupRestoreProgress(qint64 done, qint64 total);
    void fullBackupRestoreFinished(const QString &failure);
    // The data folder's lock is held after the store went without it: the folder is
    // tidied and read again; each store reads its file again now, before the kept edits
    // are made again.
    void dataFolderClaimed();
    // Every edit kept without the lock is on disk now: good news, told where it does not
    // stand in the user's way (a problem goes to persistenceMessage).
    void keptEditsWritten(const QString &message);

private:
    // ---- The store's files ---------------------------------------------------------
    Loaded<AppConfiguration> loadConfigurationFile(const QString &path) const;
    Loaded<QList<AppProfileBinding>> loadBindingListFile(const QString &path) const;
    Loaded<QList<ActionItem>> loadActionListFile(const QString &path) const;
    bool hasBinding(const QUuid &bindingID) const;
    // Encode and write one file through m_writer, which reports a failure (and what it
    // kept aside) in persistenceMessage; they return the failure text (null when written).
    [[nodiscard]] QString saveDefaultConfiguration();
    [[nodiscard]] QString saveBindings();
    // Writes the global sticky notes; remembers a failure, so that the next save of a
    // configuration writes them again even when they did not change since.
    [[nodiscard]] QString saveStickyNotes();
    [[nodiscard]] QString saveProfileConfiguration(const AppConfiguration &configuration, const QUuid &bindingID);
    // The bytes a configuration's file is written with: the prepared ones when they are
    // of this configuration and file (taken once), else encoded now.
    QByteArray encodedForSave(const AppConfiguration &configuration, const QString &path);
    // A note window's save: writes the list, then takes it into memory and announces it;
    // a failure changes nothing but the persistence message.
    StickyNoteSaveResult saveStickyNotesFromWindow(const QList<ActionItem> &notes);
    // What the start found of a full-backup restore that a crash or a quit interrupted.
    static QString interruptedRestoreText(AtomicFileStore::InterruptedBatch outcome);

    void startUp();
    void migrateLegacyDocument(const class LegacyKestavonDocument &document, QStringList &messages);
    void migrateStickyNotes();
    void collectStickyNotes(const QList<ActionItem> &actions, QList<ActionItem> &collected,
                            QHash<QUuid, QUuid> &idMap) const;
    void removeStickyNotesFromConfigurations();
    // The one "load, change, save" run over the application profiles: each profile's
    // configuration, normalised (a load text goes to persistenceMessage; a profile whose
    // file gives nothing is left alone), is handed to `change`, and written back,
    // normalised, when `change` returns true.
    // Profiles marked in `leaveAlone` (by their place in the list) are skipped.
    void changeEveryProfile(const std::function<bool(AppConfiguration &)> &change,
                            const std::vector<char> *leaveAlone = nullptr);
    // For each binding, whether its profile's file decodes as it is and holds no
    // sticky-note action: its load would take it unchanged, with nothing to repair, report
    // or remember (at the start nothing is remembered of it yet), and the clean-up would
    // not write it. Read and decoded on up to four threads. A later binding of the same
    // profile is never marked.
    std::vector<char> profilesLoadingWithoutStickyNotes() const;
    void setDefaultConfiguration(const AppConfiguration &configuration);
    void setAppProfileBindings(const QList<AppProfileBinding> &bindings);
    void setGlobalStickyNotes(const QList<ActionItem> &notes);
    // While a restore runs: tells that the list of profiles cannot change now.
    bool refusedWhileRestoring();
    // The full-backup restore's steps (ConfigStoreBackup.cpp): what a decoded backup
    // writes and publishes, worked out without touching the store's state (any thread);
    // keeping unusable files aside; taking the written state into memory.
    struct PreparedRestore;
    struct RunningRestore;
    // Gives up with ECANCELED once `cancel` is set (looked at between profiles).
    Result<PreparedRestore, FullBackupRestoreError> prepareRestore(const KestavonFullBackup &decoded,
                                                                   const WakeSettingsStore &wakeSettings,
                                                                   const std::atomic<bool> *cancel = nullptr) const;
    FullBackupRestoreError restoreCancelled() const;
    // The files of the profiles folder that a restore takes away when it keeps the
    // profiles of `kept`: every profile file of another id.
    Result<QList<AtomicFileWrite>, FileError> profileFilesTakenAway(const QSet<QUuid> &kept) const;
    // After a start that put a restore back only in part: the profile files that no
    // binding names, taken away; what the folder holds of profiles now, or null.
    QString takeAwayUnboundProfiles();
    std::optional<FullBackupRestoreError> keepDamagedBytesOf(const PreparedRestore &prepared,
                                                             WakeSettingsStore &wakeSettings, QStringList &kept);
    // Marks each file the restore writes whose backup copy is not the one the stores' own
    // last save made: the restore keeps that copy rather than replacing it.
    void keepEarlierBackupsOf(PreparedRestore &prepared, const WakeSettingsStore &wakeSettings) const;
    void takeRestoredState(const PreparedRestore &prepared, WakeSettingsStore &wakeSettings, const QStringList &kept,
                           const AtomicBatchKept &keptCopies);
    void continueRestore(const std::shared_ptr<RunningRestore> &run);
    void endRestore(const std::shared_ptr<RunningRestore> &run, const QString &failure);
    // The end of the program waits for a restore's writing thread: false when the
    // deadline came first (the next start then puts the batch back).
    bool waitForWritingThread(const std::shared_ptr<RunningRestore> &run, QDeadlineTimer deadline);
    // Loads a file while a restore replaces it: no repair, no message.
    Loaded<AppConfiguration> peekConfigurationFile(const QString &path) const;

    // Start-up: finishes a restore that a crash interrupted and removes the temporary
    // files that crashes left; returns a text for the user or null.
    QString tidyDataFolder();
    // The data folder's lock (ConfigStoreFolderLock.cpp). The start follows the claim and
    // runs startUp(); the folder is tidied once, as soon as the lock is held (at the
    // start, or when it is taken later): the lock's refusal, or the tidy's text, or null.
    void startUpUnderDataFolderClaim();
    QString settleDataFolder();
    // Run on its own, never inside a write: tidies the folder (once), reads it again and
    // makes the kept edits again; those it could not write stay kept, tried again later.
    void takeUpDataFolder();
    // At the end, before the lock goes: the kept edits are tried once more; what still is
    // not written is named (persistenceMessage, which stderr shows).
    void takeUpAtQuit();
    // True when a load must not repair the file, the lock not being held: the file as it
    // is now is noted, so that a write once the lock is held keeps a later change aside.
    bool readsWithoutLock(const QString &path) const;
    // Sets persistenceMessage to a status text, when there is one. The failure of every
    // save the store makes of its own accord passes through here (the saves are
    // [[nodiscard]]: a failure is never dropped unseen); m_writer has set it already for
    // its writes.
    void reportIfAny(const QString &message);

    KestavonPaths m_paths;
    const AtomicFileStore *m_files;
    DataFolderClaim *m_claim = nullptr;
    bool m_startingUp = false;
    bool m_dataFolderTidied = false;
    // The user's edits made without the lock (keepEditWhileWaiting).
    struct WaitingEdit
    {
        QPointer<QObject> owner;
        std::function<bool()> replay;
        QStringList files;
        QString sets;
        // The files replaced as a whole, as this program last read them.
        QList<std::pair<QString, std::optional<DataFolderWriter::DiskStamp>>> wholeFiles;
    };
    QList<WaitingEdit> m_waitingEdits;
    // The lock is held again, and the take-up waits to run.
    bool m_takeUpQueued = false;
    // The take-up runs: what it meets is gathered in m_takeUpSaid, told once at its end.
    bool m_takingUp = false;
    QStringList m_takeUpSaid;
    quint64 m_writeFailures = 0;
    // The refusal told before the lock was taken again, or the words of a take-up that
    // could not write every kept edit: writes are refused with it until a take-up has
    // written them all.
    QString m_waitingRefusal;
    // Every write and removal of the store's files (not the restore's batch).
    DataFolderWriter m_writer;
    FrontmostApplicationProvider m_frontmost;

    AppConfiguration m_defaultConfiguration;
    QList<AppProfileBinding> m_appProfileBindings;
    QList<ActionItem> m_globalStickyNotes;
    QString m_persistenceMessage;
    QStringList m_startUpMessages;
    std::optional<ProfileSelection> m_settingsWheelProfileSelection;

    QString m_configURL;
    QString m_bindingsURL;
    QString m_stickyNotesURL;
    QString m_profilesDirectory;
    // "config.json" exists but neither it nor its backup copy gave a configuration:
    // the start-up never writes over it.
    bool m_configUnreadableAtStart = false;
    quint64 m_restoreGeneration = 0;
    QString m_restoreNote;
    bool m_stickyNotesUnsaved = false;
    std::optional<PreparedSave> m_preparedSave;
    std::shared_ptr<RunningRestore> m_runningRestore;
    // Restores ended while their thread still prepared: the thread is waited for at the
    // end, and tidied away when it finishes.
    QList<std::shared_ptr<RunningRestore>> m_endedRestores;
};
