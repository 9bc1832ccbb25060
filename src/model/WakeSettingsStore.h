#pragma once
// Loads the wake settings from "wake-settings.json", keeps them normalised, saves every
// effective change and announces it. Its load and save problems go into the
// configuration store's persistence message, and it writes through the same steps as
// that store (DataFolderWriter: nothing while a restore runs there, and nothing without
// the data folder's lock: each change is kept by that store and made again once it is held). The wake controllers
// react to wakeSettingsDidChange (connected by the application at start-up).
#include "model/AtomicFileStore.h"
#include "model/ConfigStore.h"
#include "model/DataFolderWriter.h"
#include "model/KestavonPaths.h"
#include "model/WheelWakeSettings.h"

#include <QObject>
#include <QString>

#include <functional>


class WakeSettingsStore final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(WheelWakeSettings settings READ settings NOTIFY settingsChanged)

public:
    // What the full-backup restore writes and then applies.
    struct PreparedRestore
    {
        AtomicFileWrite write;
        WheelWakeSettings settings;
    };

    // messages: where load and save problems are reported (may be null in tests).
    explicit WakeSettingsStore(const KestavonPaths &paths, ConfigStore *messages,
                               const AtomicFileStore *files = &AtomicFileStore::shared(),
                               QObject *parent = nullptr);
    static WakeSettingsStore &shared();

    WheelWakeSettings settings() const { return m_settings; }
    QString settingsURL() const { return m_settingsURL; }

    void setMouseWakeEnabled(bool enabled);
    void setMouseButton(WheelMouseButton button);
    void setTrackpadWakeEnabled(bool enabled);
    void setModifierMask(quint64 mask);
    void setUnboundedWheelTrigger(bool unbounded);

    // Writes the current settings; a failure is reported, the settings stay. When the
    // load could not use the file, it (and its backup copy) is kept aside first.
    void save();
    // Keeps the file that the load could not use, and its backup copy, aside (once);
    // the names kept go into `kept`. On failure nothing may be written over them.
    std::optional<FileError> keepDamagedBytes(QStringList &kept);
    // Normalises the settings of a backup and forms their write.
    PreparedRestore prepareRestore(const WheelWakeSettings &settings) const;
    // Whether the settings file's backup copy is the one this store's last save made
    // (DataFolderWriter::backupIsOwn).
    bool backupIsOwn() const { return m_writer.backupIsOwn(m_settingsURL); }
    // Publishes settings that a restore has already written (no save, no comparison).
    void applyRestoredSettings(const WheelWakeSettings &settings);

Q_SIGNALS:
    void settingsChanged();
    // After every effective change (setters and restore).
    void wakeSettingsDidChange();

private:
    // Reads the file: without the data folder's lock as it is (nothing repaired).
    void load();
    bool lockRefusal() const;
    // Once the data folder's lock is held: reads the file again.
    void takeUpDataFolder();
    // One setting changed; without the lock the change is kept, as each setting it changed
    // (normalising may change another) and its new value, and made again on the file as
    // read once the lock is held.
    void change(const std::function<void(WheelWakeSettings &)> &edit);
    void report(const QString &message);

    ConfigStore *m_messages;
    const AtomicFileStore *m_files;
    DataFolderWriter m_writer;
    WheelWakeSettings m_settings;
    QString m_settingsURL;
};
