#pragma once
// One pending save of the settings window's draft: the edited configuration, the
// profile it belongs to, and the store's restore count when the request was made.
#include "model/AppConfiguration.h"
#include "model/DebouncedSaveCoordinator.h"
#include "model/ProfileSelection.h"

#include <memory>

class ConfigStore;

struct SettingsDraftSaveRequest
{
    AppConfiguration draft;
    ProfileSelection profile;
    quint64 restoreGeneration = 0;

    // A request for the draft, stamped with the store's current restore count.
    static SettingsDraftSaveRequest make(const ConfigStore &store, const AppConfiguration &draft,
                                         const ProfileSelection &profile);
};

// The unsaved drafts, one per profile.
using SettingsDraftPersistence = DebouncedSaveCoordinator<SettingsDraftSaveRequest, ProfileSelection>;

// Writes the request's draft; true when it is done with: written, or made before the
// latest restore of a full backup (the restored files win). False when the write failed.
[[nodiscard]] bool saveSettingsDraft(ConfigStore &store, const SettingsDraftSaveRequest &request);

// The settings window's debounced draft save (250 ms) through ConfigStore::saveConfiguration,
// keyed by profile: the draft of each profile waits in its place until it is written. A
// draft that could not be written stays pending for the next flush (the next edit of any
// profile, a profile switch, closing or reopening the window, quitting).
// An edit made before a full backup was restored is never written over the restored
// files: the restore cancels the pending save, and a request stamped before the latest
// restore is dropped when it comes due, whatever order the notifications reach it in.
std::unique_ptr<SettingsDraftPersistence>
makeSettingsDraftPersistence(ConfigStore &store, DebounceTimerFactory timerFactory = QtDebounceTimer::factory());
