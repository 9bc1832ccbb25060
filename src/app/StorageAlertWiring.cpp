/*
 * Connects the configuration store's messages to their outlets: install() sends them to standard
 * error and the tray, showInSettingsWindow() to the view model's alert. Both replay the start's
 * messages and then follow the store's signals.
 */
#include "app/StorageAlertWiring.h"

#include "app/MenuBarController.h"
#include "app/StorageMessageLog.h"
#include "model/ConfigStore.h"
#include "settings/SettingsViewModel.h"

#include <QCoreApplication>

#include <cstdio>

void StorageAlertWiring::install(ConfigStore &store)
{
    auto print = [](const QString &line) {
        std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stderr);
        std::fflush(stderr);
    };
    // The application object owns the log and deletes it when it is destroyed itself.
    auto *log = new StorageMessageLog(store, print, QCoreApplication::instance());
    log->start();
    QObject::connect(&store, &ConfigStore::keptEditsWritten, &MenuBarController::shared(),
                     [](const QString &message) { MenuBarController::shared().tell(QStringLiteral("配置存储"), message); });
}

void StorageAlertWiring::showInSettingsWindow(ConfigStore &store, SettingsViewModel &model, QObject *context)
{
    // The change signal also comes when the message is cleared; null then raises no alert.
    auto report = [&store, &model] {
        if (!store.persistenceMessage().isNull())
            model.showStorageAlert(store.persistenceMessage());
    };
    QObject::connect(&store, &ConfigStore::persistenceMessageChanged, context, report);
    // The store holds the start's first message (or a later one of the wake settings);
    // the start kept them all.
    for (const QString &message : store.startUpMessages())
        model.showStorageAlert(message);
    report();
}
