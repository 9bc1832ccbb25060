#include "model/WheelConfigurationIOError.h"

#include "model/WheelConfigurationExport.h"

QString WheelConfigurationIOError::description() const
{
    switch (m_kind) {
    case Kind::invalidFormat:
        break;
    case Kind::fileTooLarge:
        return QStringLiteral("预设文件超过 %1 MB 的大小上限。")
            .arg(WheelConfigurationExport::maximumImportFileBytes / (1024 * 1024));
    case Kind::textTooLong:
        return QStringLiteral("预设中有动作或分组的文字超过 %1 万个字符的上限。")
            .arg(WheelConfigurationExport::maximumImportTextLength / 10000);
    }
    return QStringLiteral("无法识别的轮盘配置文件格式。");
}
