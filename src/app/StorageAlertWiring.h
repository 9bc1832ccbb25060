#pragma once
// Connects the configuration store's storage messages to the user (standard error and
// the "配置存储" alert). Called once at start-up, after both stores have loaded.
class ConfigStore;
struct ModalAlert;
class QString;

namespace StorageAlertWiring {
void install(ConfigStore &store);
// The designed alert: title "配置存储", the message verbatim, the single button "好".
void configureAlert(ModalAlert &alert, const QString &message);
}
