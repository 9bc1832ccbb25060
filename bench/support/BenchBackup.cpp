/*
 * Builds a synthetic backup in memory: each profile is a default configuration with one added
 * script, normalized and paired with a binding, and the whole is completed with a default main
 * configuration, one sticky note and wheel settings.
 */
#include "support/BenchBackup.h"

#include "model/ConfigStore.h"
#include "model/JsonFields.h"

KestavonFullBackup makeBenchBackup(int count, const QString &prefix, bool light)
{
    QList<KestavonBackupAppProfile> profiles;
    profiles.reserve(count);
    for (int i = 0; i < count; ++i) {
        AppConfiguration c = ConfigStore::newDefaultConfiguration();
        if (light) {
            c.actions.clear();
            // first() needs an entry, so this relies on the default configuration having at least
            // one preset.
            c.wheelPresets.first().layout = WheelLayout::defaultLayout({});
        }
        ActionItem script;
        script.id = JsonFields::newUUID();
        script.type = ActionType::shellScript;
        script.label = QStringLiteral("脚本 %1").arg(i);
        script.content = QStringLiteral("echo %1").arg(i);
        c.actions.append(script);
        c = ConfigStore::normalizedConfiguration(c);
        // With prefix "app." and i = 3 the identifier is "app.3" and the last field false.
        const AppProfileBinding binding{JsonFields::newUUID(), prefix + QString::number(i),
                                        QStringLiteral("应用 %1").arg(i), i % 2 == 0};
        profiles.append(KestavonBackupAppProfile{binding, c});
    }
    return KestavonFullBackup(ConfigStore::normalizedConfiguration(ConfigStore::newDefaultConfiguration()),
                              profiles, {ConfigStore::newDefaultStickyNote()}, WheelWakeSettings());
}
