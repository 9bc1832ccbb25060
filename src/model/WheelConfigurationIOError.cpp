/*
 * Builds the Chinese text for each kind of preset file failure, filling the size and length bounds
 * in from the WheelConfigurationExport constants so the message follows them.
 */
#include "model/WheelConfigurationIOError.h"

#include "model/TextBounds.h"
#include "model/WheelConfigurationExport.h"

QString WheelConfigurationIOError::description() const
{
    switch (m_kind) {
    // Breaks out to the general text below the switch.
    case Kind::invalidFormat:
        break;
    case Kind::fileTooLarge:
        return QStringLiteral("预设文件超过 %1的大小上限。")
            .arg(TextBounds::byteBoundText(WheelConfigurationExport::maximumImportFileBytes));
    case Kind::textTooLong:
        return QStringLiteral("预设中有动作或分组的文字超过 %1的上限。")
            .arg(TextBounds::characterBoundText(WheelConfigurationExport::maximumImportTextLength));
    }
    return QStringLiteral("无法识别的轮盘配置文件格式。");
}
