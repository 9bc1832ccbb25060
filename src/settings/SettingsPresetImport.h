#pragma once
// "导入预设" of the settings window once its file is chosen: the file is read, decoded,
// merged into a copy of the configuration of the profile the import was asked for, and
// the file the merge would save encoded and checked against the store's bound, all on a
// thread of its own, so the window keeps answering. Only then is the import told: the
// preset taken in, or the failure, with the words the save would have refused it with.
//
// The preset goes into the profile it was imported into, whichever profile the window
// shows by then: the draft when it shows that profile, else that profile's configuration
// as it is then (an edit of it still waiting to be written included), saved as an edit of
// it is. An import that ends after that configuration changed is merged again into it as
// it is then; one whose profile was deleted meanwhile takes nothing and says so. One
// import at a time; one that the program's end stops is told by the next start
// (ConfigStore::noteImportStoppedAtQuit). GUI thread only.
#include "model/AppConfiguration.h"
#include "model/ProfileSelection.h"
#include "model/Result.h"
#include "model/SettingsDraftSaveRequest.h"
#include "model/WheelConfigurationExport.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class ConfigStore;

class SettingsPresetImport : public QObject
{
public:
    // Reads and decodes the chosen file (on the import's thread): the preset, or the text
    // that follows "导入失败：".
    using Reader = std::function<Result<WheelConfigurationExport, QString>(const QString &path)>;

    // What the import asks of the settings window (its view model).
    struct Window
    {
        std::function<ProfileSelection()> shownProfile;        // the profile it shows
        std::function<AppConfiguration()> draft;               // that profile's draft
        std::function<void(const AppConfiguration &)> setDraft; // replaces it, saved as an edit
        std::function<bool(const ProfileSelection &)> profileExists;
        std::function<QString(const ProfileSelection &)> profileTitle; // "全局" or the name
        std::function<void(const QString &)> alert;            // the "轮盘配置" alert
    };

    // persistence: the window's unsaved drafts, one per profile, where the import's save
    // of a profile the window does not show waits like an edit of it.
    SettingsPresetImport(ConfigStore &store, SettingsDraftPersistence &persistence, Window window);
    // An import still reading ends with its owner: the thread holds nothing of it.
    ~SettingsPresetImport() override;

    // Starts the import of the file at path into the profile the window shows now.
    void start(const QString &path, Reader read);
    bool isRunning() const { return m_running != nullptr; }
    // Called once after each import that was taken in.
    void setRecorder(std::function<void()> record) { m_record = std::move(record); }

private:
    struct Run;
    void startThread(const std::shared_ptr<Run> &run);
    void finish(const std::shared_ptr<Run> &run);
    void take(Run &run);
    // The configuration of the import's profile as the window would save it now: the
    // draft when the window shows it, else its unsaved edit, else its file. None (with
    // the reason in failure) when the file is there but cannot be read.
    std::optional<AppConfiguration> targetConfiguration(const Run &run, QString *failure) const;

    ConfigStore &m_store;
    SettingsDraftPersistence &m_persistence;
    Window m_window;
    std::shared_ptr<Run> m_running;
    std::function<void()> m_record;
};
