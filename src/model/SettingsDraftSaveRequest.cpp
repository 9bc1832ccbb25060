/*
 * Ties each pending draft to the restore count at the time it was made, so that a late save can
 * tell whether its draft is out of date. The coordinator built here keeps one request per profile
 * and hands it to saveSettingsDraft() when its delay ends or it is flushed. The count is compared
 * only then, not when the request is queued.
 */
#include "model/SettingsDraftSaveRequest.h"

#include "model/ConfigStore.h"

#include <QPointer>

SettingsDraftSaveRequest SettingsDraftSaveRequest::make(const ConfigStore &store, const AppConfiguration &draft,
                                                        const ProfileSelection &profile)
{
    return SettingsDraftSaveRequest{draft, profile, store.restoreGeneration()};
}

bool saveSettingsDraft(ConfigStore &store, const SettingsDraftSaveRequest &request)
{
    // A request stamped 3 is dropped once the store counts 4. Returning false here would leave it
    // pending for another flush.
    if (request.restoreGeneration != store.restoreGeneration())
        return true;
    return store.saveConfiguration(request.draft, request.profile).isNull();
}

std::unique_ptr<SettingsDraftPersistence> makeSettingsDraftPersistence(ConfigStore &store,
                                                                      DebounceTimerFactory timerFactory)
{
    // The callback may run after the store is gone; the guarded pointer is then null and the
    // request counts as done with.
    QPointer<ConfigStore> guarded(&store);
    auto persistence = std::make_unique<SettingsDraftPersistence>(
        [guarded](const SettingsDraftSaveRequest &request) { return !guarded || saveSettingsDraft(*guarded, request); },
        std::move(timerFactory), SettingsDraftPersistence::defaultDelayNanoseconds,
        [](const SettingsDraftSaveRequest &request) { return request.profile; });
    persistence->cancelWhen(&store, &ConfigStore::kestavonFullBackupDidRestore);
    return persistence;
}
