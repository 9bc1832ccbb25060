#pragma once
// How a kind of action is named and drawn wherever the settings window shows kinds:
// the type badge, the category picker, the add-action sheet.
#include "model/ActionType.h"

#include <QString>

namespace ActionTypePresentation {
// "快捷键", "快捷输入", "快捷打开", "快捷指令", "Shell 脚本", "监视器", "便签".
QString title(ActionType type);
// The kind's symbol name (drawn through the symbol icon table).
QString defaultIconName(ActionType type);
} // namespace ActionTypePresentation
