/*
 * Keeps the default configuration, the profile bindings and the sticky notes in memory and mirrors
 * them to files, while profile configurations go straight between their files and the caller.
 * Start-up sets the paths, settles the folder, migrates or loads the files and then writes back
 * what changed. A user's edit is first offered to keepEditWhileWaiting, then taken into memory and
 * announced, then written through m_writer. Failures travel as text, and a null QString means
 * success, so callers test isNull() and not isEmpty().
 */
#include "model/ConfigStore.h"

#include "model/DataFolderClaim.h"
#include "model/JsonFields.h"
#include "model/LegacyKestavonDocument.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <utility>

namespace {

QString fileName(const QString &path)
{
    return QFileInfo(path).fileName();
}

// Keeps the order of the actions. saveConfiguration compares the result with the global list as a
// whole, so notes that only changed places count as a change.
QList<ActionItem> stickyNotesOf(const QList<ActionItem> &actions)
{
    QList<ActionItem> notes;
    for (const ActionItem &a : actions) {
        if (a.type == ActionType::stickyNote)
            notes.append(a);
    }
    return notes;
}

// Turns a store result into a value and a status text. Missing files give neither, any other
// failure gives a text without a value, and a restored backup gives both. configurationToChange
// relies on this difference to tell a profile without a file from one that cannot be read.
template <typename T>
ConfigStore::Loaded<T> outcome(const QString &path,
                               const Result<AtomicFileLoadResult<T>, AtomicFileStoreError> &r)
{
    ConfigStore::Loaded<T> out;
    if (r.ok()) {
        out.value = r.value().value;
        if (r.value().source == AtomicFileLoadSource::restoredBackup)
            out.message = ConfigStore::recoveryText(path, r.value().preservedCorruptURL);
    } else if (r.error().kind() != AtomicFileStoreError::Kind::filesNotFound) {
        out.message = r.error().description();
    }
    return out;
}

// What a load that repairs nothing gives: the value, no words.
template <typename T>
ConfigStore::Loaded<T> valueOnly(const Result<AtomicFileLoadResult<T>, AtomicFileStoreError> &r)
{
    ConfigStore::Loaded<T> out;
    if (r.ok())
        out.value = r.value().value;
    return out;
}

} // namespace

// The writer's callbacks capture this and read members declared after m_writer, such as
// m_runningRestore. They must therefore not run before every member is constructed, and the
// start-up work, which writes files, sits in the constructor's body.
ConfigStore::ConfigStore(const KestavonPaths &paths, const AtomicFileStore *files, QObject *parent,
                         DataFolderClaim *claim)
    : QObject(parent), m_paths(paths), m_files(files), m_claim(claim),
      m_writer({files, [this] { return m_runningRestore ? restoreRunningText() : QString(); },
                [this](const QString &m) { setPersistenceMessage(m); }, [this] { return takeDataFolderLock(); },
                [this] { noteWriteFailed(); }})
{
    startUpUnderDataFolderClaim();
}

ConfigStore &ConfigStore::shared()
{
    // A static pointer to a heap object: the first call builds the store, start-up included, and
    // the teardown of statics at exit does not destroy it.
    static ConfigStore *store = new ConfigStore(KestavonPaths(), &AtomicFileStore::shared(), nullptr,
                                                &DataFolderClaim::shared());
    return *store;
}

void ConfigStore::setFrontmostApplicationProvider(FrontmostApplicationProvider provider)
{
    m_frontmost = std::move(provider);
}

void ConfigStore::setPersistenceMessage(const QString &message)
{
    // A take-up tells what it met once, at its end.
    if (m_takingUp) {
        if (!message.isEmpty() && !m_takeUpSaid.contains(message))
            m_takeUpSaid << message;
        return;
    }
    // QString's == treats a null and an empty string as equal, so nullness is compared too.
    // Otherwise going from an empty text to no message would be lost.
    if (message == m_persistenceMessage && message.isNull() == m_persistenceMessage.isNull())
        return;
    m_persistenceMessage = message;
    Q_EMIT persistenceMessageChanged();
}

void ConfigStore::reportIfAny(const QString &message)
{
    // The lock's refusal is told once, by the writer that met it first: a further edit
    // while waiting brings no message back.
    if (!message.isNull() && !(m_claim && (message == m_claim->lastRefusal() || message == m_waitingRefusal)))
        setPersistenceMessage(message);
}

// This setter and the two below emit even when the new value equals the old one, so callers that
// care compare first, as saveConfiguration does with the notes.
void ConfigStore::setDefaultConfiguration(const AppConfiguration &configuration)
{
    m_defaultConfiguration = configuration;
    Q_EMIT defaultConfigurationChanged();
}

void ConfigStore::setAppProfileBindings(const QList<AppProfileBinding> &bindings)
{
    m_appProfileBindings = bindings;
    Q_EMIT appProfileBindingsChanged();
}

void ConfigStore::setGlobalStickyNotes(const QList<ActionItem> &notes)
{
    m_globalStickyNotes = notes;
    Q_EMIT globalStickyNotesChanged();
}

// Usable only after startUp has set m_profilesDirectory. The pattern in tidyDataFolder expects
// names with an uppercase UUID without braces, so the form of the name and that pattern have to
// change together.
QString ConfigStore::profileURL(const QUuid &bindingID) const
{
    return m_profilesDirectory + QLatin1Char('/') + JsonFields::uuidText(bindingID)
           + QStringLiteral(".json");
}

// There is no default label, so a compiler with switch warnings can point at an enumerator added
// later. The outcome none falls through to the null string, which callers read as nothing to tell.
QString ConfigStore::interruptedRestoreText(AtomicFileStore::InterruptedBatch outcome)
{
    switch (outcome) {
    case AtomicFileStore::InterruptedBatch::none:
        break;
    case AtomicFileStore::InterruptedBatch::rolledBack:
        return QStringLiteral("上次恢复完整配置备份时程序意外退出，配置已保持恢复前的内容。");
    case AtomicFileStore::InterruptedBatch::rolledBackAfterQuit:
        return QStringLiteral("上次恢复完整配置备份时程序退出，恢复已停止，配置已保持恢复前的内容。");
    case AtomicFileStore::InterruptedBatch::completed:
        return QStringLiteral("上次恢复的完整配置备份已全部写入并生效。");
    case AtomicFileStore::InterruptedBatch::importStoppedAtQuit:
        return QStringLiteral("上次导入预设时程序退出，导入已停止，配置已保持导入前的内容；如仍需要，请再次导入。");
    }
    return QString();
}

// The interrupted batch is finished before any temporary file goes, because finishing it may need
// the files the batch left behind. m_profilesDirectory must be set by then. The result is null
// when there is nothing to tell the user.
QString ConfigStore::tidyDataFolder()
{
    const QString dataDirectory = m_paths.applicationSupportDirectory();
    const auto batch = m_files->finishInterruptedBatch(dataDirectory);
    // Our own names only: anything else in the folder belongs to the user.
    static const QRegularExpression dataNames(QStringLiteral(
        "^(config|app-profiles|sticky-notes|wake-settings)"
        "(\\.json|\\.json\\.backup|\\.corrupt-[0-9A-F-]{36}\\.json|\\.json\\.corrupt-[0-9A-F-]{36}\\.backup)$"
        "|^\\.kestavon-batch\\.(journal|done|quit)$")
        + QStringLiteral("|^") + QRegularExpression::escape(AtomicFileStore::notPutBackReportName()) + QLatin1Char('$'));
    // Anchored at both ends: a UUID followed by ".json.backup" matches, while the same name ending
    // in ".json.backup-2" or written with lowercase hex digits does not.
    static const QRegularExpression profileNames(QStringLiteral(
        "^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}"
        "(\\.json|\\.json\\.backup|\\.corrupt-[0-9A-F-]{36}\\.json|\\.json\\.corrupt-[0-9A-F-]{36}\\.backup)$"));
    // Also after a batch that could not be put back: its written temporaries serve no
    // one. Its parked copies stay as long as its journal does, and after any batch the
    // start could not finish (its journal kept aside, or files it could not put back):
    // they may be the only earlier copies there are.
    const bool keepParked =
        !batch.ok() || AtomicFileStore::exists(dataDirectory + QLatin1Char('/') + AtomicBatchJournal::pendingName());
    m_files->removeStaleTemporaryFiles(dataDirectory, dataNames, keepParked);
    m_files->removeStaleTemporaryFiles(m_profilesDirectory, profileNames, keepParked);
    // A batch put back only in part also leads to profile files without a binding being taken
    // away. That call may return null, which adds nothing to the joined text.
    if (!batch.ok() && batch.error().kind() == AtomicFileStoreError::Kind::batchPartlyPutBack) {
        return batch.error().description() + takeAwayUnboundProfiles()
               + QStringLiteral("如仍需要备份中的配置，再次恢复同一份备份即可完整恢复。");
    }
    if (!batch.ok())
        return batch.error().description();
    return interruptedRestoreText(batch.value());
}

QString ConfigStore::recoveryText(const QString &path, const std::optional<QString> &preserved)
{
    return QStringLiteral("已从备份恢复 ") + fileName(path) + QStringLiteral("，损坏文件保留为 ")
           + (preserved ? fileName(*preserved) : QStringLiteral("无")) + QStringLiteral("。");
}

// ---- New values --------------------------------------------------------------------

AppConfiguration ConfigStore::newDefaultConfiguration()
{
    // The actions come first because the layout is built from them, and the active id must be that
    // of a preset in the list. Each call creates a new preset id, so two results are not
    // interchangeable: keep one value rather than calling again.
    AppConfiguration c;
    c.actions = ActionItem::defaultActions();
    WheelPreset p;
    p.id = QUuid::createUuid();
    p.name = QStringLiteral("默认");
    p.layout = WheelLayout::defaultLayout(c.actions);
    c.wheelPresets = {p};
    c.activeWheelPresetID = p.id;
    c.wheelEnabled = true;
    return c;
}

// The note gets a new id on each call, so the value must be stored once and not made again to find
// the same note.
ActionItem ConfigStore::newDefaultStickyNote()
{
    ActionItem a;
    a.id = QUuid::createUuid();
    a.type = ActionType::stickyNote;
    a.label = QStringLiteral("会议要点");
    a.content = QStringLiteral("• 讨论主题\n• 关键结论\n• 待办事项");
    a.icon = QStringLiteral("note.text");
    return a;
}

// ---- Loading and saving files ------------------------------------------------------

ConfigStore::Loaded<AppConfiguration> ConfigStore::peekConfigurationFile(const QString &path) const
{
    Loaded<AppConfiguration> out;
    // The file itself is tried before its backup copy, and the first that reads and decodes wins.
    // When neither does, the value stays empty and no text is given.
    for (const QString &file : {path, AtomicFileStore::backupPath(path)}) {
        const auto bytes = m_files->read(file);
        if (!bytes.ok())
            continue;
        auto decoded = AppConfiguration::decode(bytes.value());
        if (decoded.ok()) {
            out.value = std::move(decoded).value();
            break;
        }
    }
    return out;
}

ConfigStore::Loaded<AppConfiguration> ConfigStore::loadConfigurationFile(const QString &path) const
{
    // A restore is replacing the files just now, or the folder's lock is not held:
    // nothing is repaired or reported.
    if (m_runningRestore || readsWithoutLock(path))
        return peekConfigurationFile(path);
    const auto r = m_files->loadConfiguration(path, AtomicFileStore::backupPath(path));
    // The writer is told of failed loads as well as good ones. The early return above skips this,
    // so a peek leaves no such note.
    m_writer.noteLoad(path, r);
    return outcome(path, r);
}

ConfigStore::Loaded<QList<AppProfileBinding>> ConfigStore::loadBindingListFile(const QString &path) const
{
    // Without the folder's lock nothing is repaired or reported: the load once the lock is
    // held does that.
    if (readsWithoutLock(path))
        return valueOnly(m_files->loadBindingList(path, AtomicFileStore::backupPath(path), AtomicFileStore::Repair::never));
    const auto r = m_files->loadBindingList(path, AtomicFileStore::backupPath(path));
    m_writer.noteLoad(path, r);
    return outcome(path, r);
}

// Returns every kind of action found in the file. startUp filters the list through stickyNotesOf
// before it becomes the global notes.
ConfigStore::Loaded<QList<ActionItem>> ConfigStore::loadActionListFile(const QString &path) const
{
    if (readsWithoutLock(path))
        return valueOnly(m_files->loadActionList(path, AtomicFileStore::backupPath(path), AtomicFileStore::Repair::never));
    const auto r = m_files->loadActionList(path, AtomicFileStore::backupPath(path));
    m_writer.noteLoad(path, r);
    return outcome(path, r);
}

// A running restore answers first, and the lock is then not touched. Without a restore this is
// more than a question: it may take the lock and queue the take-up, so use saveRefusal or
// dataFolderLockRefusal just to look.
QString ConfigStore::writeRefusal()
{
    return m_runningRestore ? restoreRunningText() : takeDataFolderLock();
}

void ConfigStore::noteImportStoppedAtQuit()
{
    if (writeRefusal().isNull())
        m_files->noteStoppedAtQuit(m_paths.applicationSupportDirectory(),
                                   AtomicFileStore::InterruptedBatch::importStoppedAtQuit);
}

// Writes the member, not an argument, so the new value must be in m_defaultConfiguration before
// the call. The same holds for saveBindings and saveStickyNotes with their lists.
QString ConfigStore::saveDefaultConfiguration()
{
    return m_writer.write(encodedForSave(m_defaultConfiguration, m_configURL), m_configURL);
}

QString ConfigStore::saveBindings()
{
    return m_writer.write(AppProfileBinding::encodedList(m_appProfileBindings), m_bindingsURL);
}

QString ConfigStore::saveStickyNotes()
{
    const QString failure = m_writer.write(JsonFields::encode(ActionItem::listToJson(m_globalStickyNotes)),
                                           m_stickyNotesURL);
    // Set by a failure and cleared by the next write that succeeds.
    m_stickyNotesUnsaved = !failure.isNull();
    return failure;
}

// Writes what it is given, without normalising it or removing sticky notes. saveConfiguration does
// both beforehand, and the functions that read a profile normalise after loading.
QString ConfigStore::saveProfileConfiguration(const AppConfiguration &configuration, const QUuid &bindingID)
{
    const QString path = profileURL(bindingID);
    return m_writer.write(encodedForSave(configuration, path), path);
}

// Bytes prepared for another file are left waiting. For the same file they are used only when the
// configuration equals the one they were made from; anything else is encoded afresh, so a stale
// preparation costs time but never writes old content.
QByteArray ConfigStore::encodedForSave(const AppConfiguration &configuration, const QString &path)
{
    if (!m_preparedSave || m_preparedSave->path != path)
        return configuration.encoded();
    // Moved out before the comparison, so the first save of this file uses up the preparation even
    // when the configurations differ.
    std::optional<PreparedSave> prepared = std::exchange(m_preparedSave, std::nullopt);
    // Lists that the draft and the prepared configuration share compare at once.
    if (prepared->stored == configuration)
        return std::move(prepared->encoded);
    return configuration.encoded();
}

std::function<ConfigStore::PreparedSave(const AppConfiguration &)>
ConfigStore::saveChecker(const ProfileSelection &selection) const
{
    const QString path = selection.isDefault() ? m_configURL : profileURL(*selection.appID());
    const qint64 maximum = m_files->maximumFileBytes();
    // Everything is captured by value, the notes as they are now. Capturing this instead would let
    // another thread read members while the store changes them.
    return [path, maximum, notes = m_globalStickyNotes, notesPath = m_stickyNotesURL](const AppConfiguration &configuration) {
        PreparedSave prepared;
        prepared.path = path;
        // The notes' list is written first, when the configuration changes it.
        if (const QList<ActionItem> changed = stickyNotesOf(configuration.actions); changed != notes) {
            const qint64 size = JsonFields::encode(ActionItem::listToJson(changed)).size();
            if (size > maximum)
                prepared.refusal = DataFolderWriter::tooLargeText(notesPath, maximum);
        }
        // Follows the steps of saveConfiguration in the same order: remove the notes, normalise,
        // encode. If the two drift apart, the stored value no longer equals what is saved and
        // encodedForSave ignores the prepared bytes.
        AppConfiguration c = configuration;
        c.removeStickyNoteActions();
        prepared.stored = normalizedConfiguration(c);
        prepared.encoded = prepared.stored.encoded();
        // A refusal over the notes stands, as their list is written first and saveConfiguration
        // reports the first failure. The bound is inclusive: with a maximum of 100, a file of 100
        // bytes passes and one of 101 is refused.
        if (prepared.refusal.isNull() && prepared.encoded.size() > maximum)
            prepared.refusal = DataFolderWriter::tooLargeText(path, maximum);
        return prepared;
    };
}

// There is room for one preparation only, so an accepted one replaces whatever waited, also for
// another profile. A refused one is dropped and leaves the waiting one in place.
void ConfigStore::offerPreparedSave(PreparedSave prepared)
{
    if (!prepared.refusal.isNull())
        return;
    m_preparedSave = std::move(prepared);
}

// Only an application profile has an appID to dereference, so the default case must be tested
// first, here and wherever a selection is turned into a path.
QString ConfigStore::saveRefusal(const ProfileSelection &selection) const
{
    return m_writer.refusal(selection.isDefault() ? m_configURL : profileURL(*selection.appID()));
}

AppConfiguration ConfigStore::normalizedConfiguration(const AppConfiguration &configuration)
{
    AppConfiguration c = configuration;
    // The presets are put in order first because the next step reads the active one. Its layout is
    // then normalised as a copy, which changes nothing until setActiveLayout writes it back.
    c.normalizePresets();
    WheelLayout layout = c.activeWheelPreset().layout;
    layout.normalized();
    c.setActiveLayout(layout.sectorCount, layout.slotIDs);
    c.normalizeActiveFolders();
    // at() reads without detaching, while the non-const [] copies a shared list on first use.
    // Going through [] for every action would copy the list each time and lose the quick
    // comparison of shared lists that encodedForSave counts on.
    for (qsizetype i = 0; i < c.actions.size(); ++i) {
        if (c.actions.at(i).needsNormalizing()) // leaves an unchanged list shared
            ActionItem::normalizeInPlace(c.actions[i]);
    }
    return c;
}

// ---- Start-up ----------------------------------------------------------------------

void ConfigStore::startUp()
{
    // State is assigned directly here and not through the setters, so these assignments emit no
    // change signals.
    m_persistenceMessage = QString();
    m_settingsWheelProfileSelection.reset();

    const QString dataDirectory = m_paths.applicationSupportDirectory();
    const QString legacyConfig = m_paths.applicationSupportBase() + QStringLiteral("/Lumbrisk/config.json");
    // All paths are set before settleDataFolder runs, since the tidy looks into
    // m_profilesDirectory and the saves use the others.
    m_configURL = dataDirectory + QStringLiteral("/config.json");
    m_bindingsURL = dataDirectory + QStringLiteral("/app-profiles.json");
    m_stickyNotesURL = dataDirectory + QStringLiteral("/sticky-notes.json");
    m_profilesDirectory = dataDirectory + QStringLiteral("/profiles");

    KestavonPaths::makeFolder(m_profilesDirectory);
    QStringList messages;
    if (const QString tidied = settleDataFolder(); !tidied.isNull())
        messages << tidied;

    // Where the configuration is read from: the older release's file while its copy could
    // not be written for want of the lock (the copy is made when the folder is read again
    // with the lock).
    QString configSource = m_configURL;
    if (!AtomicFileStore::exists(m_configURL) && AtomicFileStore::exists(legacyConfig)) {
        // A copy that fails does not stop the start: the ordinary load goes on without it,
        // and the start's own messages (set below) take the place of the writer's report.
        const auto bytes = m_files->read(legacyConfig);
        if (bytes.ok()) {
            static_cast<void>(m_writer.write(bytes.value(), m_configURL));
            // Both conditions matter: the older file is read in place only when the copy is
            // missing and the lock is why. After any other failed copy the source stays
            // config.json.
            if (!AtomicFileStore::exists(m_configURL) && !dataFolderLockRefusal().isNull())
                configSource = legacyConfig;
        }
    }

    bool legacyMigrated = false;
    std::optional<AppConfiguration> loadedConfiguration;

    std::optional<LegacyKestavonDocument> legacy;
    // The file is tried as the older document first. If it cannot be read or does not decode as
    // one, the ordinary load below takes over, with its repair from the backup copy.
    if (const auto bytes = m_files->read(configSource); bytes.ok()) {
        auto document = LegacyKestavonDocument::decode(bytes.value());
        if (document.ok())
            legacy = std::move(document).value();
    }

    AppConfiguration defaultConfiguration;
    QList<AppProfileBinding> bindings;
    if (legacy) {
        // Writes the profiles' own files before the list that names them is saved further down.
        migrateLegacyDocument(*legacy, messages);
        defaultConfiguration = normalizedConfiguration(legacy->defaultProfile);
        // Migrated profiles start switched on, unlike those made by addAppProfile.
        for (const LegacyAppProfileBinding &b : legacy->appProfiles)
            bindings.append(AppProfileBinding{b.id, b.bundleIdentifier, b.displayName, true});
        legacyMigrated = true;
    } else {
        auto config = loadConfigurationFile(configSource);
        if (!config.message.isNull())
            messages << config.message;
        loadedConfiguration = config.value;
        // Checked after the load, so it tells whether the file is still there once any repair was
        // tried. In that case the defaults live in memory only: loadedConfiguration is empty and
        // the file exists, so none of the branches at the end saves the configuration.
        m_configUnreadableAtStart = !config.value && AtomicFileStore::exists(m_configURL);
        defaultConfiguration = normalizedConfiguration(config.value ? *config.value
                                                                    : newDefaultConfiguration());
        auto list = loadBindingListFile(m_bindingsURL);
        if (!list.message.isNull())
            messages << list.message;
        if (list.value)
            bindings = *list.value;
    }
    m_defaultConfiguration = defaultConfiguration;
    m_appProfileBindings = bindings;

    auto notes = loadActionListFile(m_stickyNotesURL);
    if (!notes.message.isNull())
        messages << notes.message;
    // A file that holds an empty list stays empty. The sample note appears only when the load gave
    // no list at all, so a user who deleted every note does not get it back.
    m_globalStickyNotes = stickyNotesOf(notes.value ? *notes.value
                                                    : QList<ActionItem>{newDefaultStickyNote()});

    // Set before the migration and the saves below, so a failure they report replaces this text
    // instead of being overwritten by it.
    m_persistenceMessage = messages.isEmpty() ? QString() : messages.first();
    m_startUpMessages = messages;

    migrateStickyNotes();

    // At most one branch runs. A migrated document saves both files, a configuration that
    // normalising altered is written back, a missing config.json gets both files, and a missing
    // binding list is written only if there are bindings. The comparison uses the local copy taken
    // before migrateStickyNotes, while the saves write the members.
    if (legacyMigrated) {
        reportIfAny(saveDefaultConfiguration());
        reportIfAny(saveBindings());
    } else if (loadedConfiguration
               && (loadedConfiguration->actions != defaultConfiguration.actions
                   || loadedConfiguration->wheelPresets != defaultConfiguration.wheelPresets
                   || loadedConfiguration->activeWheelPresetID != defaultConfiguration.activeWheelPresetID
                   || loadedConfiguration->wheelEnabled != defaultConfiguration.wheelEnabled)) {
        reportIfAny(saveDefaultConfiguration());
    } else if (!AtomicFileStore::exists(m_configURL)) {
        reportIfAny(saveDefaultConfiguration());
        reportIfAny(saveBindings());
    } else if (!AtomicFileStore::exists(m_bindingsURL) && !m_appProfileBindings.isEmpty()) {
        reportIfAny(saveBindings());
    }
}

// One failed profile does not stop the others. Failures are gathered in messages because startUp
// sets m_persistenceMessage from that list afterwards, which would wipe a text set now.
void ConfigStore::migrateLegacyDocument(const LegacyKestavonDocument &document, QStringList &messages)
{
    for (const LegacyAppProfileBinding &b : document.appProfiles) {
        const QString failure = saveProfileConfiguration(b.profile, b.id);
        if (!failure.isNull())
            messages << failure;
    }
}

// ---- Resolving ---------------------------------------------------------------------

ProfileSelection ConfigStore::enabledSelection(const ProfileSelection &candidate,
                                               const QList<AppProfileBinding> &bindings) const
{
    // The default profile always passes. An application profile passes only if its binding exists
    // and is switched on; a disabled or deleted one becomes the default, so callers need not check
    // again.
    if (candidate.isDefault())
        return candidate;
    for (const AppProfileBinding &b : bindings) {
        if (b.id == *candidate.appID())
            return b.configEnabled ? candidate : ProfileSelection::defaultProfile();
    }
    return ProfileSelection::defaultProfile();
}

// Either provider function may be unset. Without the first our own application counts as not in
// front, and without the second no bundle is known, which leads to the default profile.
ProfileSelection ConfigStore::profileSelectionForFrontmostApp() const
{
    if (m_frontmost.isOwnAppFrontmost && m_frontmost.isOwnAppFrontmost())
        return profileSelectionForApplication(true, std::nullopt);
    return profileSelectionForApplication(
        false, m_frontmost.frontmostBundleIdentifier ? m_frontmost.frontmostBundleIdentifier() : std::nullopt);
}

// With one of our windows in front, the profile being edited is chosen, otherwise the first
// binding whose identifier matches exactly. Both go through enabledSelection: if the matching
// binding is switched off, the result is the default profile and the search does not go on to a
// later match.
ProfileSelection ConfigStore::profileSelectionForApplication(bool ownApplicationInFront,
                                                             const std::optional<QString> &bundle) const
{
    ProfileSelection candidate = ProfileSelection::defaultProfile();
    if (ownApplicationInFront) {
        candidate = m_settingsWheelProfileSelection.value_or(ProfileSelection::defaultProfile());
    } else if (bundle) {
        for (const AppProfileBinding &b : m_appProfileBindings) {
            if (b.bundleIdentifier == *bundle) {
                candidate = ProfileSelection::app(b.id);
                break;
            }
        }
    }
    return enabledSelection(candidate, m_appProfileBindings);
}

// None means that no configuration could be loaded, and a missing file gives it without any
// message. The global sticky notes are not merged in here, unlike in configurationToChange.
std::optional<AppConfiguration> ConfigStore::loadProfileConfiguration(const QUuid &bindingID)
{
    auto loaded = loadConfigurationFile(profileURL(bindingID));
    reportIfAny(loaded.message);
    if (!loaded.value)
        return std::nullopt;
    return normalizedConfiguration(*loaded.value);
}

std::optional<AppConfiguration> ConfigStore::configurationToChange(const ProfileSelection &selection,
                                                                  QString *failure)
{
    AppConfiguration base = m_defaultConfiguration;
    if (!selection.isDefault()) {
        const auto loaded = loadConfigurationFile(profileURL(*selection.appID()));
        reportIfAny(loaded.message);
        // A text without a value means there is something on disk that could not be read, so the
        // change is stopped. An ordinary load with neither found no file, and a new default
        // configuration serves as the base.
        if (!loaded.value && !loaded.message.isNull()) {
            if (failure)
                *failure = loaded.message;
            return std::nullopt;
        }
        base = loaded.value ? *loaded.value : newDefaultConfiguration();
    }
    return AppConfiguration::withGlobalStickyNotes(m_globalStickyNotes, normalizedConfiguration(base));
}

AppConfiguration ConfigStore::configuration(const ProfileSelection &selection)
{
    // A profile file that cannot be read shows the default configuration (its message is
    // already in persistenceMessage).
    if (auto c = configurationToChange(selection, nullptr))
        return std::move(*c);
    // These are the built-in defaults with a fresh preset id, not the user's own
    // m_defaultConfiguration.
    return AppConfiguration::withGlobalStickyNotes(m_globalStickyNotes,
                                                   normalizedConfiguration(newDefaultConfiguration()));
}

// ---- Saving and profile operations -------------------------------------------------

QString ConfigStore::saveConfiguration(const AppConfiguration &configuration, const ProfileSelection &selection)
{
    // The edit is offered for keeping before anything changes. Whatever the answer, the code goes
    // on to update memory and try the writes; the answer only decides, at the end, whether the
    // lock's refusal counts as a failure.
    const QString file = selection.isDefault() ? m_configURL : profileURL(*selection.appID());
    // Made again only on a profile still in the list (a take-up's tidy may have dropped it).
    const bool kept = keepEditWhileWaiting(this, [this, configuration, selection] {
        // Looked up before the save. For a profile no longer bound, saveConfiguration can return
        // null after saving just the notes, which must not pass for a replay that was made.
        const bool bound = selection.isDefault() || hasBinding(*selection.appID());
        return saveConfiguration(configuration, selection).isNull() && bound;
    }, {file, m_stickyNotesURL}, file, true);
    QString failure;
    const QList<ActionItem> notes = stickyNotesOf(configuration.actions);
    if (notes != m_globalStickyNotes || m_stickyNotesUnsaved) {
        // An unchanged list may be here only because its last write failed; it is written again
        // without a change signal.
        if (notes != m_globalStickyNotes)
            setGlobalStickyNotes(notes);
        failure = saveStickyNotes();
    }
    // The notes are global and were saved above even if the profile is gone. Writing its
    // configuration now would leave a file that no binding names.
    if (!selection.isDefault() && !hasBinding(*selection.appID()))
        return failure;
    AppConfiguration c = configuration;
    c.removeStickyNoteActions();
    c = normalizedConfiguration(c);
    QString written;
    if (selection.isDefault()) {
        setDefaultConfiguration(c);
        written = saveDefaultConfiguration();
    } else {
        written = saveProfileConfiguration(c, *selection.appID());
    }
    // The first failure is the one returned. A failed write of the notes does not keep the
    // configuration from being written, and the signals below are sent after a failure too,
    // because memory has changed.
    if (failure.isNull())
        failure = written;
    Q_EMIT changed();
    Q_EMIT wheelConfigurationDidChange();
    // Kept to be written once the lock is held (the refusal told once): nothing to retry.
    return kept && failure == dataFolderLockRefusal() ? QString() : failure;
}

bool ConfigStore::refusedWhileRestoring()
{
    // The list of profiles stays as it is on disk while a restore replaces it: a change
    // kept only in memory would outlive a restore that fails or is stopped, and name
    // files that are not there (or leave files that nothing names). Told again, so that
    // a switch flipped by the user shows the state that holds.
    const QString refused = m_writer.refusal(m_bindingsURL);
    if (refused.isNull())
        return false;
    reportIfAny(refused);
    Q_EMIT appProfileBindingsChanged();
    return true;
}

void ConfigStore::setProfileConfigEnabled(const ProfileSelection &selection, bool enabled)
{
    if (selection.isDefault() || refusedWhileRestoring())
        return;
    // The replay looks for the binding again, as the folder read in the meantime may no longer
    // have it. The last argument is a key and not a path: it joins the list's path and the
    // profile's id, so switching one profile on and then off while waiting keeps only the off, and
    // other profiles' switches are untouched.
    keepEditWhileWaiting(this, [this, selection, enabled] {
        if (!hasBinding(*selection.appID()))
            return false;
        setProfileConfigEnabled(selection, enabled);
        return true;
    }, {m_bindingsURL}, m_bindingsURL + JsonFields::uuidText(*selection.appID()));
    // A copy is changed and set as a whole, so that the change signal goes out. An id without a
    // binding changes, saves and announces nothing.
    QList<AppProfileBinding> bindings = m_appProfileBindings;
    for (AppProfileBinding &b : bindings) {
        if (b.id == *selection.appID()) {
            b.configEnabled = enabled;
            setAppProfileBindings(bindings);
            reportIfAny(saveBindings());
            Q_EMIT changed();
            Q_EMIT wheelConfigurationDidChange();
            return;
        }
    }
}

bool ConfigStore::hasBinding(const QUuid &bindingID) const
{
    return std::any_of(m_appProfileBindings.cbegin(), m_appProfileBindings.cend(),
                       [&bindingID](const AppProfileBinding &b) { return b.id == bindingID; });
}

std::optional<QUuid> ConfigStore::addAppProfile(const QString &bundleIdentifier, const QString &displayName)
{
    // The id is made here, once, and passed on. A replay of a kept edit calls the other overload
    // with it, so the profile ends up under the id the caller was already given.
    return addAppProfile(QUuid::createUuid(), bundleIdentifier, displayName);
}

std::optional<QUuid> ConfigStore::addAppProfile(const QUuid &id, const QString &bundleIdentifier,
                                                const QString &displayName)
{
    if (refusedWhileRestoring())
        return std::nullopt;
    // One profile for each application, compared exactly and with case. The id itself is not
    // checked, so a caller that passes one must make sure it is new.
    for (const AppProfileBinding &b : m_appProfileBindings) {
        if (b.bundleIdentifier == bundleIdentifier)
            return std::nullopt;
    }
    // Starts switched off: enabledSelection gives the default profile for this application until
    // setProfileConfigEnabled turns the new one on.
    const AppProfileBinding binding{id, bundleIdentifier, displayName, false};
    QList<AppProfileBinding> bindings = m_appProfileBindings;
    bindings.append(binding);
    // A list that no start could load is not taken, and no file of the profile written;
    // the bytes checked are the bytes written.
    const QByteArray list = AppProfileBinding::encodedList(bindings);
    const QString refused = m_writer.refusal(list, m_bindingsURL);
    if (!refused.isNull()) {
        reportIfAny(refused);
        return std::nullopt;
    }
    // Offered for keeping only after the duplicate and size checks, so an addition turned down
    // above is not tried again later.
    keepEditWhileWaiting(this, [this, id, bundleIdentifier, displayName] {
        return addAppProfile(id, bundleIdentifier, displayName).has_value();
    }, {m_bindingsURL});
    setAppProfileBindings(bindings);
    // The profile's file is written before the list that names it. A failure here is reported, but
    // the list is still written and the id returned.
    reportIfAny(saveProfileConfiguration(newDefaultConfiguration(), binding.id));
    reportIfAny(m_writer.write(list, m_bindingsURL));
    Q_EMIT wheelConfigurationDidChange();
    return binding.id;
}

void ConfigStore::deleteAppProfile(const QUuid &bindingID)
{
    if (refusedWhileRestoring())
        return;
    keepEditWhileWaiting(this, [this, bindingID] {
        deleteAppProfile(bindingID);
        return true;
    }, {m_bindingsURL});
    QList<AppProfileBinding> bindings = m_appProfileBindings;
    // An id that is not in the list removes nothing and sends no list signal, yet the steps below
    // still run: the file's removal, the save of the list and the final signal.
    bindings.removeIf([&bindingID](const AppProfileBinding &b) { return b.id == bindingID; });
    if (bindings.size() != m_appProfileBindings.size())
        setAppProfileBindings(bindings);
    // The profile's file goes, durably; its backup copy stays. One that cannot be removed
    // stays where it is: the profile has gone from the list either way.
    m_writer.remove(profileURL(bindingID));
    // Like addAppProfile, this announces wheelConfigurationDidChange but not changed(), which
    // setProfileConfigEnabled and saveConfiguration send as well.
    reportIfAny(saveBindings());
    Q_EMIT wheelConfigurationDidChange();
}
