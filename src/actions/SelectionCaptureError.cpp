/*
 * Maps each reason for giving up to a fixed Chinese message.
 */
#include "actions/SelectionCaptureError.h"

QString selectionCaptureErrorDescription(SelectionCaptureError error)
{
    switch (error) {
    case SelectionCaptureError::busy:
        return QStringLiteral("正在读取另一份选中文字，请稍后重试。");
    case SelectionCaptureError::sourceChanged:
        return QStringLiteral("来源应用已切换，请重新选中文字后运行。");
    case SelectionCaptureError::inputChanged:
        return QStringLiteral("读取期间发生了新的输入或复制，请重试。");
    case SelectionCaptureError::modifiersHeld:
        return QStringLiteral("请松开快捷键后重试。");
    }
    // The switch has no default, so compilers can warn about an enumerator without text; only a
    // value outside the enum gets here.
    return QString();
}
