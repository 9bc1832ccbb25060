#include "settings/FullBackupPanels.h"

#include "model/ConfigStore.h"
#include "model/JsonFileLimits.h"
#include "model/KestavonFullBackup.h"
#include "model/WakeSettingsStore.h"
#include "settings/JsonFilePanels.h"

QString FullBackupPanels::backupPanelTitle()
{
    return QStringLiteral("备份本机配置（包含全部设置）");
}

QString FullBackupPanels::restorePanelTitle()
{
    return QStringLiteral("恢复本机配置（包含全部设置）");
}

PanelCommandOutcome FullBackupPanels::backUp(ConfigStore &store, WakeSettingsStore &wakeSettings, QWidget *parent,
                                             const QDateTime &now)
{
    const auto failed = [](const QString &description) {
        return PanelCommandOutcome{false, QStringLiteral("备份失败：") + description};
    };
    // The settings window saves an edit still waiting for its debounced save.
    Q_EMIT store.kestavonFlushSettingsDraft();
    const auto backup = store.makeFullBackup(wakeSettings);
    if (!backup.ok())
        return failed(backup.error().description());
    const QByteArray data = KestavonFullBackup::encodeJSON(backup.value());
    // A backup that its restore would refuse as too large is never written.
    if (data.size() > maximumJSONFileBytes)
        return failed(KestavonFullBackupError::fileTooLarge().description());
    // The backup holds every script and note: owner-only, as the data folder is.
    const JsonFileSaveResult saved = saveJSONFileWithPanel(data, KestavonFullBackup::defaultFileName(now),
                                                           backupPanelTitle(), parent, JsonFileAccess::ownerOnly);
    if (saved.error)
        return failed(saved.error->description);
    if (!saved.saved)
        return {};
    return {true, QStringLiteral("本机完整配置已备份。")};
}

PanelCommandOutcome FullBackupPanels::restore(ConfigStore &store, WakeSettingsStore &wakeSettings, QWidget *parent)
{
    const auto failed = [](const QString &description) {
        return PanelCommandOutcome{false, QStringLiteral("恢复失败：") + description};
    };
    // One restore at a time: none starts while the data folder may not be written.
    if (const QString refused = store.writeRefusal(); !refused.isNull())
        return failed(refused + QStringLiteral("。"));
    const std::optional<QString> chosen = chooseJSONFileToOpen(restorePanelTitle(), parent);
    if (!chosen)
        return {};
    // The file is read and decoded with the rest of the work, away from the window; a
    // file that cannot be read ends the restore with the same text.
    const auto readFile = [path = *chosen]() -> Result<QByteArray, QString> {
        JsonFileOpenResult opened = readJSONFile(path);
        if (opened.error)
            return opened.error->description;
        return std::move(*opened.data);
    };
    if (!store.startFullBackupRestore(readFile, wakeSettings))
        return failed(store.writeRefusal() + QStringLiteral("。"));
    return {true, std::nullopt};
}

PanelCommandOutcome FullBackupPanels::restoreOutcome(const QString &failure, const QString &note)
{
    if (!failure.isNull())
        return {false, QStringLiteral("恢复失败：") + failure};
    return {true, QStringLiteral("本机完整配置已恢复。失效的文件访问权限需要在对应动作中重新选择。") + note};
}

QString FullBackupPanels::restoreProgressText(qint64 done, qint64 total)
{
    if (total <= 0)
        return QStringLiteral("正在恢复本机配置…");
    return QStringLiteral("正在恢复本机配置…%1%").arg(qMin<qint64>(100, done * 100 / total));
}
