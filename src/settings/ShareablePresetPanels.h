#pragma once
// The export and import commands of the preset bar, up to the message of their alert:
// the save panel of a shareable preset file and the open panel of an import.
#include "settings/FullBackupPanels.h"

#include <QString>

class AppConfiguration;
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
    // Reads a preset file (or a whole configuration file) and adds its wheel to the
    // draft as a new preset; the draft is left as it was on any error. The caller saves
    // the draft and counts the import.
    static PanelCommandOutcome importPreset(AppConfiguration &draft, const QString &scopeTitle,
                                            QWidget *parent = nullptr);
};
