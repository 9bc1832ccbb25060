/*
 * Turns the wake settings into display rows, then a row into rich text. Both row builders keep the
 * key as a separate string that also occurs in the plain text, and html() relies on that to find
 * and accent it; a disabled row leaves its key empty and is drawn in one colour.
 */
#include "app/UserManualLegend.h"

#include "model/WheelWakeSettings.h"

UserManualLegend::Row UserManualLegend::mouseRow(const WheelWakeSettings &s)
{
    Row r;
    r.device = QStringLiteral("鼠标");
    r.enabled = s.mouseWakeEnabled;
    if (r.enabled) {
        r.key = s.mouseButton.title();
        r.plainText = r.device + QStringLiteral("：按住") + r.key + QStringLiteral("并拖动");
    } else {
        r.plainText = r.device + QStringLiteral("：未启用");
    }
    return r;
}

UserManualLegend::Row UserManualLegend::trackpadRow(const WheelWakeSettings &s)
{
    Row r;
    r.device = QStringLiteral("触控板");
    const QString key = WheelWakeSettings::modifierSymbols(s.modifierMask & WheelWakeSettings::kAllModifiers);
    const bool noKeys = (s.modifierMask & WheelWakeSettings::kAllModifiers) == 0;
    r.enabled = s.trackpadWakeEnabled && !key.isEmpty();
    if (r.enabled) {
        r.key = key;
        r.plainText = r.device + QStringLiteral("：按住") + r.key + QStringLiteral("并移动光标");
    } else {
        // With no modifier set the row says so even when the trackpad is switched off; the plain
        // disabled text is for a key that is set.
        r.plainText = r.device + QStringLiteral("：")
            + (noKeys ? QStringLiteral("未设置按键") : QStringLiteral("未启用"));
    }
    return r;
}

QString UserManualLegend::html(const Row &row, const QString &accent, const QString &secondary)
{
    const QString bullet = QStringLiteral("<span style=\"color:%1\">•</span>&nbsp;&nbsp;").arg(secondary);
    if (!row.enabled)
        return bullet + QStringLiteral("<span style=\"color:%1\">%2</span>")
                            .arg(secondary, row.plainText.toHtmlEscaped());
    // Splitting before escaping keeps the offsets valid, since toHtmlEscaped() can lengthen the
    // text.
    const int keyAt = row.plainText.indexOf(row.key);
    const QString before = row.plainText.left(keyAt);
    const QString after = row.plainText.mid(keyAt + row.key.size());
    return bullet + before.toHtmlEscaped()
        + QStringLiteral("<span style=\"color:%1; font-weight:600\">%2</span>")
              .arg(accent, row.key.toHtmlEscaped())
        + after.toHtmlEscaped();
}
