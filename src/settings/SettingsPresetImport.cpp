#include "settings/SettingsPresetImport.h"

#include "model/ConfigStore.h"
#include "model/ProfileMoveTarget.h"
#include "settings/ShareablePresetPanels.h"

#include <QCoreApplication>
#include <QThread>

// An import between its panel and its alert. The thread works on copies only: the
// configuration of its profile as it was when the thread started, and the store's check
// of a save, which reads nothing of the store.
struct SettingsPresetImport::Run
{
    QString path;
    Reader read;
    ProfileSelection profile; // where the preset goes, fixed when the import is asked for
    AppConfiguration draft;
    std::function<ConfigStore::PreparedSave(const AppConfiguration &)> prepareSave;
    std::optional<WheelConfigurationExport> decoded; // kept for a merge into a newer configuration
    // What the thread ends with: the text of a failure (after "导入失败："), or the merge.
    QString failure;
    AppConfiguration merged;
    AppConfiguration::ImportCounts counts;
    ConfigStore::PreparedSave save;
    QThread *thread = nullptr;
};

SettingsPresetImport::SettingsPresetImport(ConfigStore &store, SettingsDraftPersistence &persistence, Window window)
    : m_store(store), m_persistence(persistence), m_window(std::move(window))
{
    // The program ends before the import was taken in: nothing of it is written, and the
    // next start says so, as it tells a restore that the quit stopped.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            if (m_running)
                m_store.noteImportStoppedAtQuit();
        });
}

SettingsPresetImport::~SettingsPresetImport()
{
    if (m_running && m_running->thread) {
        m_running->thread->wait();
        delete m_running->thread;
    }
}

void SettingsPresetImport::start(const QString &path, Reader read)
{
    if (m_running)
        return;
    auto run = std::make_shared<Run>();
    run->path = path;
    run->read = std::move(read);
    run->profile = m_window.shownProfile();
    run->draft = m_window.draft();
    startThread(run);
}

void SettingsPresetImport::startThread(const std::shared_ptr<Run> &run)
{
    run->failure.clear();
    run->prepareSave = m_store.saveChecker(run->profile);
    m_running = run;
    run->thread = QThread::create([run] {
        if (!run->decoded) {
            auto read = run->read(run->path);
            if (!read.ok()) {
                run->failure = std::move(read).error();
                return;
            }
            run->decoded = std::move(read).value();
        }
        run->merged = run->draft;
        run->counts = run->merged.mergeImportedPreset(*run->decoded);
        // The file the save will write, encoded as it will encode it: an import that the
        // save would refuse is refused now, before anything tells it as done.
        run->save = run->prepareSave(run->merged);
        run->failure = run->save.refusal;
    });
    connect(run->thread, &QThread::finished, this, [this, run] { finish(run); });
    run->thread->start();
}

std::optional<AppConfiguration> SettingsPresetImport::targetConfiguration(const Run &run, QString *failure) const
{
    if (run.profile == m_window.shownProfile())
        return m_window.draft();
    const std::optional<SettingsDraftSaveRequest> unsaved = m_persistence.pendingValue(run.profile);
    if (unsaved && unsaved->restoreGeneration == m_store.restoreGeneration())
        return unsaved->draft;
    return m_store.configurationToChange(run.profile, failure);
}

void SettingsPresetImport::finish(const std::shared_ptr<Run> &run)
{
    run->thread->deleteLater();
    run->thread = nullptr;
    m_running.reset();
    if (!run->failure.isNull()) {
        m_window.alert(QStringLiteral("导入失败：") + run->failure);
        return;
    }
    if (!m_window.profileExists(run->profile)) {
        m_window.alert(QStringLiteral("导入失败：") + ProfileMoveTarget::goneText());
        return;
    }
    QString failure;
    const std::optional<AppConfiguration> now = targetConfiguration(*run, &failure);
    if (!now) {
        m_window.alert(QStringLiteral("导入失败：") + failure);
        return;
    }
    // The profile's configuration changed while the file was read (an edit, a profile
    // switch that reloaded it, a restore): the preset goes into it as it is now, and that
    // is checked again.
    if (*now != run->draft) {
        run->draft = *now;
        startThread(run);
        return;
    }
    if (const QString refused = m_store.saveRefusal(run->profile); !refused.isNull()) {
        m_window.alert(QStringLiteral("导入失败：") + refused);
        return;
    }
    take(*run);
}

void SettingsPresetImport::take(Run &run)
{
    // The save that follows writes the bytes encoded here, instead of encoding the whole
    // configuration again on this thread.
    m_store.offerPreparedSave(std::move(run.save));
    if (run.profile == m_window.shownProfile())
        m_window.setDraft(run.merged);
    else
        m_persistence.schedule(SettingsDraftSaveRequest::make(m_store, run.merged, run.profile));
    if (m_record)
        m_record();
    m_window.alert(ShareablePresetPanels::importDoneText(m_window.profileTitle(run.profile), run.counts));
}
