#include "model/WakeSettingsStore.h"

#include "model/ConfigStore.h"

WakeSettingsStore::WakeSettingsStore(const KestavonPaths &paths, ConfigStore *messages,
                                     const AtomicFileStore *files, QObject *parent)
    : QObject(parent), m_messages(messages), m_files(files)
{
    m_settingsURL = paths.applicationSupportDirectory() + QStringLiteral("/wake-settings.json");
    const auto loaded = m_files->loadWakeSettings(m_settingsURL, AtomicFileStore::backupPath(m_settingsURL));
    if (!loaded.ok()) {
        m_settings = WheelWakeSettings();
        if (loaded.error().kind() == AtomicFileStoreError::Kind::filesNotFound) {
            save();
        } else {
            m_damaged = true;
            report(loaded.error().description());
        }
        return;
    }
    m_settings = loaded.value().value.normalized();
    if (loaded.value().source == AtomicFileLoadSource::restoredBackup)
        report(ConfigStore::recoveryText(m_settingsURL, loaded.value().preservedCorruptURL));
}

WakeSettingsStore &WakeSettingsStore::shared()
{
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
    if (!m_damaged)
        return std::nullopt;
    auto names = m_files->keepAside(m_settingsURL);
    if (!names.ok())
        return names.error();
    kept = names.value();
    m_damaged = false;
    return std::nullopt;
}

void WakeSettingsStore::save()
{
    // A full-backup restore is replacing the file just now.
    if (m_messages && m_messages->isRestoringFullBackup()) {
        report(ConfigStore::writeFailureText(m_settingsURL, ConfigStore::restoreRunningText()));
        return;
    }
    QStringList kept;
    if (const auto e = keepDamagedBytes(kept)) {
        report(ConfigStore::writeFailureText(m_settingsURL, e->description()));
        return;
    }
    if (const auto e = m_files->write(m_settings.encoded(), m_settingsURL))
        report(ConfigStore::writeFailureText(m_settingsURL, e->description()));
    else if (!kept.isEmpty())
        report(ConfigStore::keptAsideText(m_settingsURL, kept));
}

void WakeSettingsStore::apply(const WheelWakeSettings &candidate)
{
    const WheelWakeSettings normalized = candidate.normalized();
    if (normalized == m_settings)
        return;
    m_settings = normalized;
    Q_EMIT settingsChanged();
    save();
    Q_EMIT wakeSettingsDidChange();
}

void WakeSettingsStore::setMouseWakeEnabled(bool enabled)
{
    WheelWakeSettings s = m_settings;
    s.mouseWakeEnabled = enabled;
    apply(s);
}

void WakeSettingsStore::setMouseButton(WheelMouseButton button)
{
    WheelWakeSettings s = m_settings;
    s.mouseButton = button;
    apply(s);
}

void WakeSettingsStore::setTrackpadWakeEnabled(bool enabled)
{
    WheelWakeSettings s = m_settings;
    s.trackpadWakeEnabled = enabled;
    apply(s);
}

void WakeSettingsStore::setModifierMask(quint64 mask)
{
    WheelWakeSettings s = m_settings;
    s.modifierMask = mask;
    apply(s);
}

void WakeSettingsStore::setUnboundedWheelTrigger(bool unbounded)
{
    WheelWakeSettings s = m_settings;
    s.unboundedWheelTrigger = unbounded;
    apply(s);
}

WakeSettingsStore::PreparedRestore WakeSettingsStore::prepareRestore(const WheelWakeSettings &settings) const
{
    const WheelWakeSettings normalized = settings.normalized();
    return PreparedRestore{AtomicFileWrite{normalized.encoded(), m_settingsURL}, normalized};
}

void WakeSettingsStore::applyRestoredSettings(const WheelWakeSettings &settings)
{
    m_settings = settings;
    Q_EMIT settingsChanged();
    Q_EMIT wakeSettingsDidChange();
}
