/*
 * Holds the wheel's wake settings in memory and keeps their JSON file in step with them. Every
 * setter goes through change(), which normalises, compares, registers the edit with the
 * configuration store, publishes and saves. Loading runs at construction and again when the data
 * folder is claimed. A restore takes its own path: prepareRestore() forms the bytes, other code
 * writes them, and applyRestoredSettings() then publishes them.
 */
#include "model/WakeSettingsStore.h"

#include "model/ConfigStore.h"

WakeSettingsStore::WakeSettingsStore(const KestavonPaths &paths, ConfigStore *messages,
                                     const AtomicFileStore *files, QObject *parent)
    : QObject(parent), m_messages(messages), m_files(files),
      m_writer({files,
                [this] {
                    // A null text means that no restore stands in the way; without a configuration
                    // store there is none to wait for.
                    return m_messages && m_messages->isRestoringFullBackup() ? ConfigStore::restoreRunningText()
                                                                             : QString();
                },
                [this](const QString &m) { report(m); },
                [this] { return m_messages ? m_messages->takeDataFolderLock() : QString(); },
                [this] {
                    if (m_messages)
                        m_messages->noteWriteFailed();
                }})
{
    // What could not be written while the data folder's lock was not held.
    if (m_messages)
        connect(m_messages, &ConfigStore::dataFolderClaimed, this, &WakeSettingsStore::takeUpDataFolder);
    // The path must be set before load(), which reads from it and may save to it.
    m_settingsURL = paths.applicationSupportDirectory() + QStringLiteral("/wake-settings.json");
    load();
}

bool WakeSettingsStore::lockRefusal() const
{
    // A null refusal means there is nothing against the lock; the test is for null, not for an
    // empty text. Without a configuration store there is no refusal either.
    return m_messages && !m_messages->dataFolderLockRefusal().isNull();
}

void WakeSettingsStore::load()
{
    // Falls back to default settings when neither the file nor its backup can be used. Only a
    // missing file leads to a save of those defaults; any other failure leaves the file as it is
    // until a later save.
    const QString backup = AtomicFileStore::backupPath(m_settingsURL);
    if (lockRefusal()) {
        // Without the folder's lock nothing is repaired, reported or written.
        const auto found = m_files->loadWakeSettings(m_settingsURL, backup, AtomicFileStore::Repair::never);
        m_writer.noteOnDisk(m_settingsURL);
        m_settings = found.ok() ? found.value().value.normalized() : WheelWakeSettings();
        if (!found.ok() && found.error().kind() == AtomicFileStoreError::Kind::filesNotFound)
            save();
        return;
    }
    const auto loaded = m_files->loadWakeSettings(m_settingsURL, backup);
    // The writer must hear what the load found before any save() that follows, because a file that
    // could not be used has to be kept aside before it is written over.
    m_writer.noteLoad(m_settingsURL, loaded);
    if (!loaded.ok()) {
        m_settings = WheelWakeSettings();
        if (loaded.error().kind() == AtomicFileStoreError::Kind::filesNotFound)
            save();
        else
            report(loaded.error().description());
        return;
    }
    m_settings = loaded.value().value.normalized();
    // The settings are good in this case, but the person is still told that they came from the
    // backup copy and where the damaged file was kept.
    if (loaded.value().source == AtomicFileLoadSource::restoredBackup)
        report(ConfigStore::recoveryText(m_settingsURL, loaded.value().preservedCorruptURL));
}

void WakeSettingsStore::takeUpDataFolder()
{
    // The file may have been changed by others while the lock was not held, so what it says now
    // replaces the settings in memory. Both signals are sent only if that made a difference; a
    // reload of equal settings stays silent.
    const WheelWakeSettings before = m_settings;
    load();
    if (m_settings != before) {
        Q_EMIT settingsChanged();
        Q_EMIT wakeSettingsDidChange();
    }
}

WakeSettingsStore &WakeSettingsStore::shared()
{
    // Made on first use and never deleted, so references to it stay valid until the process ends.
    static WakeSettingsStore *store = new WakeSettingsStore(KestavonPaths(), &ConfigStore::shared());
    return *store;
}

void WakeSettingsStore::report(const QString &message)
{
    if (m_messages)
        m_messages->setPersistenceMessage(message);
}

std::optional<FileError> WakeSettingsStore::keepDamagedBytes(QStringList &kept)
{
    return m_writer.keepDamagedBytes(m_settingsURL, kept);
}

void WakeSettingsStore::save()
{
    // The writer has reported a failure; the settings stay as they are.
    static_cast<void>(m_writer.write(m_settings.encoded(), m_settingsURL));
}

// Applies the edit to a copy, so that an edit which normalising undoes, or which sets the value
// already there, ends without a signal, a save or a kept edit. Kept edits come back through here
// too and are compared with the settings as read by then.
void WakeSettingsStore::change(const std::function<void(WheelWakeSettings &)> &edit)
{
    WheelWakeSettings s = m_settings;
    edit(s);
    const WheelWakeSettings normalized = s.normalized();
    if (normalized == m_settings)
        return;
    // This must run before m_settings is replaced below: the fields that changed are found by
    // comparing the old settings with the new ones.
    if (m_messages) {
        // A later change of the same settings takes its place.
        QString sets = m_settingsURL;
        // Starts as an edit that does nothing; each changed field wraps the edit so far in one
        // that also sets that field.
        std::function<void(WheelWakeSettings &)> made = [](WheelWakeSettings &) {};
        // Compares with the normalised result, not with what the caller asked for, so a field that
        // normalising altered is recorded as well. The letter marks the field in the key: a change
        // of button and modifiers ends it in "bk". The fixed order of the calls below gives the
        // same set of fields the same key.
        const auto changed = [&](auto field, char name) {
            if (m_settings.*field == normalized.*field)
                return;
            sets += QLatin1Char(name);
            made = [made, field, value = normalized.*field](WheelWakeSettings &to) {
                made(to);
                to.*field = value;
            };
        };
        changed(&WheelWakeSettings::mouseWakeEnabled, 'm');
        changed(&WheelWakeSettings::mouseButton, 'b');
        changed(&WheelWakeSettings::trackpadWakeEnabled, 't');
        changed(&WheelWakeSettings::modifierMask, 'k');
        changed(&WheelWakeSettings::unboundedWheelTrigger, 'u');
        // Holds only the changed fields and their values, not the whole settings, so that making
        // the edit again leaves the other fields as the file has them.
        m_messages->keepEditWhileWaiting(this, [this, made] {
            change(made);
            return true;
        }, {m_settingsURL}, sets);
    }
    // Memory comes first and is not rolled back if the write fails. Bindings hear of the change
    // before the save, the wake controllers after the attempt.
    m_settings = normalized;
    Q_EMIT settingsChanged();
    save();
    Q_EMIT wakeSettingsDidChange();
}

void WakeSettingsStore::setMouseWakeEnabled(bool enabled)
{
    change([enabled](WheelWakeSettings &s) { s.mouseWakeEnabled = enabled; });
}

void WakeSettingsStore::setMouseButton(WheelMouseButton button)
{
    change([button](WheelWakeSettings &s) { s.mouseButton = button; });
}

void WakeSettingsStore::setTrackpadWakeEnabled(bool enabled)
{
    change([enabled](WheelWakeSettings &s) { s.trackpadWakeEnabled = enabled; });
}

void WakeSettingsStore::setModifierMask(quint64 mask)
{
    change([mask](WheelWakeSettings &s) { s.modifierMask = mask; });
}

void WakeSettingsStore::setUnboundedWheelTrigger(bool unbounded)
{
    change([unbounded](WheelWakeSettings &s) { s.unboundedWheelTrigger = unbounded; });
}

// Writes and publishes nothing itself. The bytes and the returned settings come from the same
// normalised value, so what is applied later matches what the file holds.
WakeSettingsStore::PreparedRestore WakeSettingsStore::prepareRestore(const WheelWakeSettings &settings) const
{
    const WheelWakeSettings normalized = settings.normalized();
    return PreparedRestore{AtomicFileWrite{normalized.encoded(), m_settingsURL}, normalized};
}

// Expects the settings that prepareRestore() returned, since they are taken as they are without
// normalising. The signals go out even when nothing differs.
void WakeSettingsStore::applyRestoredSettings(const WheelWakeSettings &settings)
{
    // The restore's batch wrote the file: it is this program's own.
    m_writer.noteOnDisk(m_settingsURL);
    m_settings = settings;
    Q_EMIT settingsChanged();
    Q_EMIT wakeSettingsDidChange();
}
