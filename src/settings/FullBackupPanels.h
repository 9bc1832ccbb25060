#pragma once
// The backup and restore commands of the general settings, up to the message of their
// alert: the save panel of a full backup and the open panel of a restore, with their
// titles and suggested file name.
#include <QDateTime>
#include <QString>

#include <optional>

class ConfigStore;
class QWidget;
class WakeSettingsStore;

// What a panel command ends with: nothing when the user cancelled, otherwise the text
// of the alert that reports it.
struct PanelCommandOutcome
{
    bool succeeded = false;
    std::optional<QString> message;
};

class FullBackupPanels
{
public:
    static QString backupPanelTitle();  // "备份本机配置（包含全部设置）"
    static QString restorePanelTitle(); // "恢复本机配置（包含全部设置）"

    // Asks the settings window to save a pending edit first, collects the backup, and
    // saves it where the user chooses under "kestavon-local-backup-<date>.json". A backup
    // larger than a restore reads is refused before the panel, in the restore's words.
    static PanelCommandOutcome backUp(ConfigStore &store, WakeSettingsStore &wakeSettings,
                                      QWidget *parent = nullptr,
                                      const QDateTime &now = QDateTime::currentDateTime());
    // Reads the file the user chooses and starts restoring it on the store's own thread
    // (ConfigStore::startFullBackupRestore); nothing is written unless the file is a
    // consistent backup and every file of the restore can be written. Succeeds with no
    // message once the restore runs: it ends with ConfigStore::fullBackupRestoreFinished,
    // whose failure restoreOutcome turns into the alert's text (a success's with the
    // store's restoreNote after it).
    static PanelCommandOutcome restore(ConfigStore &store, WakeSettingsStore &wakeSettings,
                                       QWidget *parent = nullptr);
    static PanelCommandOutcome restoreOutcome(const QString &failure, const QString &note = QString());
    // The line that tells how far a running restore is.
    static QString restoreProgressText(qint64 done, qint64 total);
};
