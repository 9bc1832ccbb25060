#pragma once
// Brings the configuration store's storage messages to the user: one line on standard
// error for each (here), and the "配置存储" alert of the settings window, which the
// settings window's wiring connects to the same message (app/SettingsWiring.cpp).
// Called once at start-up, after both stores have loaded.
class ConfigStore;

namespace StorageAlertWiring {
void install(ConfigStore &store);
}
