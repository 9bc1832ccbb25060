/*
 * Carries one preset out to a JSON file and back in, keeping no state between calls. Export
 * encodes a copy of the draft, checks the bytes against the import's bounds, and only then opens
 * the save panel. Import runs as separate steps: the path from chooseImportFile goes to
 * readImport, and importDoneText words the counts once the caller has merged the result.
 */
#include "settings/ShareablePresetPanels.h"

#include "model/AppConfiguration.h"
#include "model/WheelConfigurationExport.h"
#include "settings/JsonFilePanels.h"

QString ShareablePresetPanels::exportPanelTitle()
{
    return QStringLiteral("导出预设（只含快捷键、快捷输入、监视器）");
}

QString ShareablePresetPanels::importPanelTitle()
{
    return QStringLiteral("导入预设");
}

PanelCommandOutcome ShareablePresetPanels::exportActivePreset(const AppConfiguration &draft,
                                                              const QString &scopeTitle, QWidget *parent)
{
    AppConfiguration configuration = draft;
    // activeWheelPreset is asked for next, so an empty preset list is normalised first, in the
    // copy because the draft is const.
    if (configuration.wheelPresets.isEmpty())
        configuration.normalizePresets();
    const QString presetName = configuration.activeWheelPreset().name;
    const QByteArray data =
        WheelConfigurationExport::encodeJSON(WheelConfigurationExport::makeFromActivePreset(configuration));
    // A file that the import would refuse is never written: no panel, the bound's words.
    if (const auto refusal = WheelConfigurationExport::exportRefusal(data))
        return {false, QStringLiteral("导出失败：") + refusal->description()};
    const JsonFileSaveResult saved = saveJSONFileWithPanel(
        data, WheelConfigurationExport::defaultFileName(scopeTitle, presetName), exportPanelTitle(), parent);
    if (saved.error)
        return {false, QStringLiteral("导出失败：") + saved.error->description};
    // Neither an error nor a save, as when the panel is cancelled: the default outcome carries
    // neither message.
    if (!saved.saved)
        return {};
    return {true, QStringLiteral("「%1 · %2」可分享预设已导出。").arg(scopeTitle, presetName)};
}

std::optional<QString> ShareablePresetPanels::chooseImportFile(QWidget *parent)
{
    return chooseJSONFileToOpen(importPanelTitle(), parent);
}

Result<WheelConfigurationExport, QString> ShareablePresetPanels::readImport(const QString &path)
{
    const JsonFileOpenResult opened = readJSONFile(path, WheelConfigurationExport::maximumImportFileBytes);
    if (opened.error)
        return opened.error->description;
    // The data is dereferenced only here, after the error return above.
    auto decoded = WheelConfigurationExport::decodeImport(*opened.data);
    if (!decoded.ok())
        return decoded.error().description();
    return std::move(decoded).value();
}

QString ShareablePresetPanels::importDoneText(const QString &scopeTitle, const AppConfiguration::ImportCounts &counts)
{
    // One arg call fills all places in a single pass, so a scope title containing "%2" is shown as
    // typed; chained calls would replace it.
    return QStringLiteral("「%1」可分享预设导入完成。新增 %2 个动作，复用当前配置库中已有 %3 个。")
        .arg(scopeTitle, QString::number(counts.added), QString::number(counts.reused));
}
