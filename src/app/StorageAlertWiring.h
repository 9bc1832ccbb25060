#pragma once
// Brings the configuration store's storage messages to the user: one line on standard
// error for each, and the "配置存储" alert of the settings window. Good news that needs no
// answer (the edits kept without the data folder's lock are written) opens no alert: it
// is the tray icon's message.
class ConfigStore;
class QObject;
class SettingsViewModel;

namespace StorageAlertWiring {
// The lines on standard error. Called once at start-up, after both stores have loaded.
void install(ConfigStore &store);
// The alert, from when the settings window is made (its view model, and the object the
// connection lives with): one alert lists every problem the start found (each of the
// start's files, and the wake settings'), and each later message joins an alert that
// is up or raises a new one.
void showInSettingsWindow(ConfigStore &store, SettingsViewModel &model, QObject *context);
} // namespace StorageAlertWiring
