#include "app/StorageAlertWiring.h"

#include "app/StorageMessageLog.h"
#include "model/ConfigStore.h"

#include <QCoreApplication>

#include <cstdio>

void StorageAlertWiring::install(ConfigStore &store)
{
    auto print = [](const QString &line) {
        std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stderr);
        std::fflush(stderr);
    };
    auto *log = new StorageMessageLog(store, print, QCoreApplication::instance());
    log->start();
}
