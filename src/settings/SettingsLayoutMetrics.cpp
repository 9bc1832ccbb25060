/*
 * Turns a content size into column widths, a wheel scale and the heights around the wheel. make
 * shares the width among three columns by weight, corrects columns that fall below their minimum,
 * then fits the wheel into the space left and sums the heights. The result travels through the
 * widget tree: publish stores it as a property on a container, and of finds the nearest one stored
 * on a widget or its ancestors.
 */
#include "settings/SettingsLayoutMetrics.h"

#include "settings/SettingsDesign.h"

#include <QVariant>
#include <QWidget>

#include <algorithm>

namespace {
constexpr const char *MetricsProperty = "kestavonSettingsLayout";
// Fixed part of the vertical stack below the top bar: context bar, spacing, column top
// padding, section header, spacing, preset bar row, guidance row, two tight spacings and
// the footer row.
constexpr double FixedHeight = SettingsDesign::contextBarHeight + SettingsDesign::sectionSpacing
    + SettingsDesign::columnTopPadding + SettingsDesign::sectionHeaderHeight + SettingsDesign::sectionSpacing
    + SettingsDesign::presetBarRowHeight + SettingsDesign::guidanceRowHeight + 2 * SettingsDesign::tightSpacing
    + SettingsDesign::wheelFooterHeight; // 216
constexpr double HalfExtent = WheelMetrics::outerRadius + WheelMetrics::folderRingGap
    + WheelMetrics::folderRingThickness + WheelMetrics::editorCanvasPadding; // 212
} // namespace

Q_DECLARE_METATYPE(SettingsLayoutMetrics)

SettingsLayoutMetrics SettingsLayoutMetrics::make(const QSizeF &size)
{
    using namespace SettingsDesign;
    const double e = WheelMetrics::editorScale;
    const double W = std::max(size.width(), settingsContentMinimumWidth);
    // With weights 196, 340 and 400, a width of 1260 is split into about 263.8, 457.7 and 538.5.
    const double total = profileColumnWeight + libraryColumnWeight + editorColumnWeight;
    double p = profileColumnWeight / total * W;
    double l = libraryColumnWeight / total * W;
    double m = W - p - l;

    if (p < profileColumnMinWidth) {
        const double need = profileColumnMinWidth - p;
        // The shortfall is taken from the other two columns in proportion to what each has above
        // its own minimum. With nothing to spare the division by slack is skipped.
        const double slack = std::max(l - libraryColumnMinWidth, 0.0) + std::max(m - editorColumnMinWidth, 0.0);
        if (slack > 0) {
            const double u = std::max(l - libraryColumnMinWidth, 0.0) * need / slack;
            l -= u;
            m -= need - u;
        }
        p = profileColumnMinWidth;
    }
    double L = l;
    if (l < libraryColumnMinWidth) {
        m -= libraryColumnMinWidth - l;
        m = std::max(m, editorColumnMinWidth);
        L = libraryColumnMinWidth;
    }
    if (m < editorColumnMinWidth) {
        const double ep = std::max(p - profileColumnMinWidth, 0.0);
        const double el = std::max(L - libraryColumnMinWidth, 0.0);
        if (ep + el > 0) {
            const double need = editorColumnMinWidth - m;
            const double v = ep * need / (ep + el);
            p -= v;
            L -= need - v;
        }
    }

    SettingsLayoutMetrics r;
    r.profileColumnWidth = p;
    r.libraryColumnWidth = L;
    // Taken as the remainder, so the three widths add up to W whatever the steps above moved.
    r.editorColumnWidth = W - p - L;
    const double H = std::max(size.height(), settingsContentMinimumHeight);
    r.contentSize = QSizeF(W, H);

    const double fullCanvas = 2 * HalfExtent * e;
    const double horizontal = std::max(r.editorColumnWidth - 2 * contentPadding, 1.0) / fullCanvas * e;
    const double vertical = std::max(H - FixedHeight, 180.0) / fullCanvas * e;
    // The tighter of width and height decides, capped at the editor's base scale. At 1260 by 640
    // the height gives (640 - 216) / 424 = 1; at the minimum height of 512.8 it gives 0.7.
    const double s = std::min({horizontal, vertical, e});
    r.wheelPreviewScale = s;
    const double P = 2 * HalfExtent * s;
    r.wheelCanvasSize = P;
    r.bodyHeight = std::max(H, P + FixedHeight);
    // Height the wheel does not use goes to the areas around it: at 1260 by 800 the wheel stays at
    // 424, extra is 160 and the editor's wheel area becomes 618 instead of 458.
    const double extra = std::max(r.bodyHeight - (P + FixedHeight), 0.0);
    const double block = guidanceRowHeight + tightSpacing + P + tightSpacing + wheelFooterHeight;
    r.columnContentHeight = block;
    r.editorBodyHeight = block;
    r.libraryMainBodyHeight = presetBarRowHeight + block + extra;
    r.editorWheelAreaHeight = block - wheelFooterHeight + extra;
    r.rightColumnsHeight = (columnTopPadding + sectionHeaderHeight + sectionSpacing + presetBarRowHeight) + block + extra;
    r.textScale = 1;
    return r;
}

const SettingsLayoutMetrics &SettingsLayoutMetrics::defaultMetrics()
{
    // Computed once, on the first call.
    static const SettingsLayoutMetrics metrics = make(
        QSizeF(SettingsDesign::settingsWindowPreferredWidth, SettingsDesign::settingsContentPreferredHeight));
    return metrics;
}

SettingsLayoutMetrics SettingsLayoutMetrics::of(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const QVariant v = w->property(MetricsProperty);
        // An invalid variant means the property is not set on this widget, so the search moves up
        // to its parent.
        if (v.isValid())
            return v.value<SettingsLayoutMetrics>();
    }
    return defaultMetrics();
}

void SettingsLayoutMetrics::publish(QWidget *container, const SettingsLayoutMetrics &metrics)
{
    if (container)
        container->setProperty(MetricsProperty, QVariant::fromValue(metrics));
}
