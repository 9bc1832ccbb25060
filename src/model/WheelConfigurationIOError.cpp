#include "model/WheelConfigurationIOError.h"

QString WheelConfigurationIOError::description() const
{
    return QStringLiteral("无法识别的轮盘配置文件格式。");
}
