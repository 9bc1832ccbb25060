/*
 * Builds the store, guard and view model that a settings test needs inside a temporary directory,
 * and takes real time and real scripts out of them. The view model gets a ManualTimer whose state
 * lives in a shared ManualWait, so an edit arms the wait and the test lets the save run by calling
 * elapse(). The guard looks in runningScripts to learn whether a script runs, so a test "starts"
 * one by inserting its id. The file helpers and on-disk readers go past the view model, which lets
 * a test compare the draft with what was written.
 */
#pragma once
// A settings view model on its own data directory, with the debounced wait driven by
// hand: tests say when 250 ms have passed instead of waiting for the clock.
#include "actions/PlaybackControl.h"
#include "actions/RunningShellWheelGuard.h"
#include "actions/ShortcutExecutionService.h"
#include "model/AtomicFileStore.h"
#include "model/ConfigStore.h"
#include "model/DebounceTimer.h"
#include "model/JsonFields.h"
#include "model/KestavonPaths.h"
#include "model/WakeSettingsStore.h"
#include "model/WheelConfigurationExport.h"
#include "settings/SettingsViewModel.h"

#include <QFile>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace settingstest {

// The wait of the draft save; elapse() is "250 ms of quiet have passed".
struct ManualWait
{
    bool active = false;
    int starts = 0;
    std::function<void()> callback;

    void elapse()
    {
        if (!active)
            return;
        // The flag is cleared and the callback copied before the call, because the callback may
        // start the wait again. That sets active and replaces callback, which must neither be
        // undone afterwards nor destroy the function while it runs.
        active = false;
        auto call = callback;
        call();
    }
};

class ManualTimer final : public DebounceTimer
{
public:
    explicit ManualTimer(std::shared_ptr<ManualWait> wait) : m_wait(std::move(wait)) {}
    // The test keeps the wait after the timer is gone. Clearing active here turns a later elapse()
    // into a no-op instead of a call into a destroyed owner.
    ~ManualTimer() override { m_wait->active = false; }
    // The duration is ignored. A second start before elapse() replaces the callback, so several
    // edits end in one call.
    void start(std::chrono::nanoseconds, std::function<void()> onElapsed) override
    {
        m_wait->active = true;
        m_wait->starts += 1;
        m_wait->callback = std::move(onElapsed);
    }
    void stop() override { m_wait->active = false; }
    bool isActive() const override { return m_wait->active; }

private:
    std::shared_ptr<ManualWait> m_wait;
};

// A missing file and an empty one both give empty bytes, so a test that needs the difference has
// to ask QFile::exists().
inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

inline ActionItem makeAction(ActionType type, const QString &label)
{
    ActionItem a;
    a.id = JsonFields::newUUID();
    a.type = type;
    a.label = label;
    a.icon = QStringLiteral("command");
    if (type == ActionType::shortcut)
        a.shortcut = QStringLiteral("cmd+c");
    if (type == ActionType::text || type == ActionType::stickyNote || type == ActionType::shellScript)
        a.content = QStringLiteral("内容");
    return a;
}

// A shareable preset file of one text action, on the ring's first slot.
inline QByteArray onePresetFile(const QString &content)
{
    ActionItem a = makeAction(ActionType::text, QStringLiteral("导入的文本"));
    a.content = content;
    WheelConfigurationExport file;
    file.actions = {a};
    file.layout.sectorCount = 8;
    file.layout.slotIDs = SlotList(8);
    // The slot refers to the action by id, so this must be the id of the action stored in the same
    // file.
    file.layout.slotIDs[0] = a.id;
    return WheelConfigurationExport::encodeJSON(file);
}

// Members are built in this order and destroyed in reverse, so the model goes before the store,
// guard and wait it was given. The guard's lambdas hold this Rig's address, so a Rig has to stay
// where it was built.
struct Rig
{
    QTemporaryDir base;
    KestavonPaths paths{base.path()};
    AtomicFileStore files;
    std::unique_ptr<ConfigStore> store = std::make_unique<ConfigStore>(paths, &files);
    std::unique_ptr<WakeSettingsStore> wake = std::make_unique<WakeSettingsStore>(paths, store.get(), &files);
    // Playback is replaced by a sleep of 600000 ms, ten minutes, so a shortcut that is started
    // counts as running for the length of a test.
    ShortcutExecutionService shortcuts{[](const QString &, PlaybackControl &control) { control.sleepMs(600000); }};
    QSet<QUuid> runningScripts;
    RunningShellWheelGuard guard{shortcuts, scriptService()};
    std::shared_ptr<ManualWait> wait = std::make_shared<ManualWait>();
    std::unique_ptr<SettingsViewModel> model = std::make_unique<SettingsViewModel>(
        *store, guard, [w = wait] { return std::make_unique<ManualTimer>(w); });
    // Every write of a configuration through the store.
    QSignalSpy writes{store.get(), &ConfigStore::wheelConfigurationDidChange};

    RunningShellWheelGuard::ScriptService scriptService()
    {
        RunningShellWheelGuard::ScriptService s;
        s.isRunning = [this](const QUuid &id) { return runningScripts.contains(id); };
        s.stop = [this](const QUuid &id) { runningScripts.remove(id); };
        return s;
    }

    QUuid addProfile(const QString &name)
    {
        // The result is dereferenced unchecked: the store must accept the profile. The application
        // id is built from the name, so use a different name for each profile in one Rig.
        return *store->addAppProfile(QStringLiteral("org.example.") + name, name);
    }
    QByteArray backupBytes()
    {
        auto backup = store->makeFullBackup(*wake);
        return backup.ok() ? KestavonFullBackup::encodeJSON(backup.value()) : QByteArray();
    }
    bool restore(const QByteArray &bytes)
    {
        auto decoded = KestavonFullBackup::decodeJSON(bytes);
        // A failed decode stops here and leaves the store untouched. restoreFullBackup() returns
        // something only when it has an error to report, hence the negation.
        return decoded.ok() && !store->restoreFullBackup(decoded.value(), *wake);
    }
    // The global configuration as the file on disk holds it.
    AppConfiguration globalOnDisk() const
    {
        auto decoded = AppConfiguration::decode(readFile(store->configURL()));
        // An unreadable file looks like a default configuration here, while profileOnDisk()
        // returns nothing and so can tell a missing profile apart.
        return decoded.ok() ? decoded.value() : AppConfiguration();
    }
    std::optional<AppConfiguration> profileOnDisk(const QUuid &id) const
    {
        auto decoded = AppConfiguration::decode(readFile(store->profileURL(id)));
        return decoded.ok() ? std::optional<AppConfiguration>(decoded.value()) : std::nullopt;
    }
    QString activePresetName() const { return model->draft().activeWheelPreset().name; }
    void renameActivePreset(const QString &name)
    {
        // Going through editDraft() makes this behave like an edit in the window: the draft
        // changes now, the file only once a save runs.
        model->editDraft([&name](AppConfiguration &c) { c.renamePreset(c.activeWheelPresetID, name); });
    }
};

} // namespace settingstest
