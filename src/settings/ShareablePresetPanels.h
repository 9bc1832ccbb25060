#pragma once
// The export and import commands of the preset bar, up to the message of their alert:
// the save panel of a shareable preset file and the open panel of an import, and the
// reading of the chosen file.
#include "model/AppConfiguration.h"
#include "model/Result.h"
#include "model/WheelConfigurationExport.h"
#include "settings/FullBackupPanels.h"

#include <QString>

#include <optional>

class QWidget;

class ShareablePresetPanels
{
public:
    static QString exportPanelTitle(); // "导出预设（只含快捷键、快捷输入、监视器）"
    static QString importPanelTitle(); // "导入预设"

    // Saves the active preset of the configuration being edited (only shortcuts, texts
    // and monitors travel) under "kestavon-wheel-<profile>-<preset>.json". scopeTitle
    // is the edited profile's title ("全局" for the global configuration). A file that
    // "导入预设" would refuse (past its size or text bound) is refused before the panel,
    // in the import's words after "导出失败：".
    static PanelCommandOutcome exportActivePreset(const AppConfiguration &draft, const QString &scopeTitle,
                                                  QWidget *parent = nullptr);

    // The import in its steps, as the settings view model runs it: the open panel (this
    // thread), the reading of the chosen file (any thread: the view model reads away from
    // the window), and the text that tells the merge.
    // The chosen file, or none when the user cancelled the panel.
    static std::optional<QString> chooseImportFile(QWidget *parent = nullptr);
    // Reads a preset file (or a whole configuration file; at most maximumImportFileBytes
    // and one byte are read) and decodes it: the preset, or the text that follows
    // "导入失败：" (the file could not be read, is too large, or is neither).
    static Result<WheelConfigurationExport, QString> readImport(const QString &path);
    // "「<scope>」可分享预设导入完成。新增 N 个动作，复用当前配置库中已有 M 个。"
    static QString importDoneText(const QString &scopeTitle, const AppConfiguration::ImportCounts &counts);
};
