#include "app/StorageAlertWiring.h"

#include "app/ModalHost.h"
#include "app/StorageAlertPresenter.h"
#include "model/ConfigStore.h"

#include <QCoreApplication>

#include <cstdio>

void StorageAlertWiring::configureAlert(ModalAlert &alert, const QString &message)
{
    alert.style = ModalAlert::Style::Warning;
    alert.messageText = QStringLiteral("配置存储");
    alert.informativeText = message;
    alert.buttons = {QStringLiteral("好")};
}

void StorageAlertWiring::install(ConfigStore &store)
{
    auto show = [&store](const QString &text, std::function<void()> gone) {
        runModalAlert([&text](ModalAlert &alert) { configureAlert(alert, text); });
        // "好" clears the message, unless a newer one replaced it meanwhile.
        if (store.persistenceMessage() == text)
            store.clearPersistenceMessage();
        gone();
    };
    auto print = [](const QString &line) {
        std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stderr);
        std::fflush(stderr);
    };
    auto *presenter = new StorageAlertPresenter(store, show, print, QCoreApplication::instance());
    presenter->start();
}
