// The configuration store's side of the full local backup: collecting the whole state,
// and restoring a backup as one batch of file writes.
#include "model/ConfigStore.h"

#include "model/JsonFields.h"
#include "model/WakeSettingsStore.h"

#include <QSet>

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

std::optional<FullBackupRestoreError> ConfigStore::restoreFullBackup(const KestavonFullBackup &backup)
{
    return restoreFullBackup(backup, WakeSettingsStore::shared());
}

std::optional<FullBackupRestoreError> ConfigStore::restoreFullBackup(const KestavonFullBackup &decoded,
                                                                     WakeSettingsStore &wakeSettings)
{
    if (decoded.version != 1)
        return FullBackupRestoreError(KestavonFullBackupError::unsupportedVersion(decoded.version));

    const KestavonFullBackup backup = KestavonFullBackup::restoringPaths(decoded);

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
    const AppConfiguration defaultConfiguration = storedForm(backup.defaultProfile);
    QList<AppProfileBinding> bindings;
    for (const KestavonBackupAppProfile &entry : backup.appProfiles)
        bindings.append(entry.binding);
    const QList<ActionItem> notes = onlyStickyNotes(backup.globalStickyNotes);
    const WakeSettingsStore::PreparedRestore wake = wakeSettings.prepareRestore(backup.wakeSettings);

    // Every file of the restore, written as one batch; the wake settings last.
    QList<AtomicFileWrite> writes;
    writes.append({defaultConfiguration.encoded(), m_configURL});
    writes.append({JsonFields::encode(AppProfileBinding::listToJson(bindings)), m_bindingsURL});
    writes.append({JsonFields::encode(ActionItem::listToJson(notes)), m_stickyNotesURL});
    for (const KestavonBackupAppProfile &entry : backup.appProfiles)
        writes.append({storedForm(entry.profile).encoded(), profileURL(entry.binding.id)});
    writes.append(wake.write);

    // Files that a load could not use are kept aside before the batch pushes them out.
    QStringList kept;
    for (const AtomicFileWrite &w : writes) {
        QStringList names;
        const auto failure = w.destination == wakeSettings.settingsURL() ? wakeSettings.keepDamagedBytes(names)
                                                                         : keepDamagedBytes(w.destination, names);
        if (failure)
            return FullBackupRestoreError(AtomicFileStoreError::writeFailed(*failure));
        kept += names;
    }
    if (const auto failure = m_files->writeBatch(writes))
        return FullBackupRestoreError(*failure);
    if (!kept.isEmpty())
        setPersistenceMessage(keptAsideText(m_configURL, kept));

    // Written. From here on a save prepared before the restore is stale.
    m_restoreGeneration += 1;
    wakeSettings.applyRestoredSettings(wake.settings);
    setDefaultConfiguration(defaultConfiguration);
    setAppProfileBindings(bindings);
    setGlobalStickyNotes(notes);
    m_stickyNotesUnsaved = false;
    m_settingsWheelProfileSelection = ProfileSelection::defaultProfile();
    Q_EMIT changed();
    Q_EMIT wheelConfigurationDidChange();
    Q_EMIT kestavonFullBackupDidRestore();
    return std::nullopt;
}
