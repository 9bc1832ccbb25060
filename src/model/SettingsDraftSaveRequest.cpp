#include "model/SettingsDraftSaveRequest.h"

#include "model/ConfigStore.h"

#include <QPointer>

SettingsDraftSaveRequest SettingsDraftSaveRequest::make(const ConfigStore &store, const AppConfiguration &draft,
                                                        const ProfileSelection &profile)
{
    return SettingsDraftSaveRequest{draft, profile, store.restoreGeneration()};
}

std::unique_ptr<SettingsDraftPersistence> makeSettingsDraftPersistence(ConfigStore &store,
                                                                      DebounceTimerFactory timerFactory)
{
    QPointer<ConfigStore> guarded(&store);
    auto persistence = std::make_unique<SettingsDraftPersistence>(
        [guarded](const SettingsDraftSaveRequest &request) {
            if (!guarded || request.restoreGeneration != guarded->restoreGeneration())
                return true; // made before a restore: the restored files win
            return guarded->saveConfiguration(request.draft, request.profile).isNull();
        },
        std::move(timerFactory));
    persistence->cancelWhen(&store, &ConfigStore::kestavonFullBackupDidRestore);
    return persistence;
}
