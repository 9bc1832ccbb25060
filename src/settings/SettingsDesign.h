#pragma once
// The one set of spacings, sizes, colours, fonts and web addresses that the settings
// window, the general settings, the user manual and the editor sheets share. The sizes
// are also the terms of the window's height sums (SettingsLayoutMetrics), so changing
// one of them moves every column consistently. All lengths are device-independent
// pixels; colours that differ between light and dark take the resolved scheme.
#include "ui/AppearanceMode.h"
#include "wheel/WheelMetrics.h"

#include <QColor>
#include <QFont>
#include <QLinearGradient>
#include <QRectF>
#include <QString>
#include <QUrl>

class QWidget;

namespace SettingsDesign {

// ---- Spacing and paddings --------------------------------------------------------
inline constexpr double sectionSpacing = 12;
inline constexpr double tightSpacing = 2;
inline constexpr double contentPadding = 16;
inline constexpr double columnTopPadding = 8;
inline constexpr double contentBottomPadding = 12;
inline constexpr double listBottomPadding = 10;
inline constexpr double iconGridVerticalPadding = 10;

// ---- Columns ---------------------------------------------------------------------
inline constexpr double profileColumnBaseWeight = 196;
inline constexpr double libraryColumnBaseWeight = 340;
inline constexpr double editorColumnBaseWeight = 400;
inline constexpr double columnWeightScale = 1;
inline constexpr double profileColumnWeight = profileColumnBaseWeight * columnWeightScale;
inline constexpr double libraryColumnWeight = libraryColumnBaseWeight * columnWeightScale;
inline constexpr double editorColumnWeight = editorColumnBaseWeight * columnWeightScale;
inline constexpr double profileColumnMinWidth = 160;
inline constexpr double libraryColumnMinWidth = 240;
inline constexpr double editorColumnMinWidth = 280;

// ---- Rows and bars ---------------------------------------------------------------
inline constexpr double presetBarHeight = 28;
inline constexpr double wheelFooterHeight = 42;
inline constexpr double windowExtraHeight = 0;
inline constexpr double topBarHeight = 50;
inline constexpr double trafficLightLeadingInset = contentPadding;
inline constexpr double trafficLightCenterOffset = topBarHeight * 0.5;
inline constexpr double trafficLightSpacing = 20;
inline constexpr double presetChipHeight = 28;
inline constexpr double presetChipMaxWidth = 108;
inline constexpr double presetChipMinWidth = 72;
inline constexpr double sectionHeaderHeight = 22;
inline constexpr double contextBarHeight = 46;
inline constexpr double contextBarDividerY = 46;
inline constexpr double columnDividerTopY = 46;
inline constexpr double guidanceRowHeight = 30;
inline constexpr double wheelCanvasBottomInset = 20;

// ---- Wheel and window sizes ------------------------------------------------------
inline constexpr double wheelCanvasSide =
    2 * (WheelMetrics::outerRadius + WheelMetrics::folderRingGap + WheelMetrics::folderRingThickness
         + WheelMetrics::editorCanvasPadding)
    * WheelMetrics::editorScale; // 424
inline constexpr double wheelAreaHeight = guidanceRowHeight + tightSpacing + wheelCanvasSide + tightSpacing; // 458
inline constexpr double presetBarRowHeight = presetBarHeight + sectionSpacing;                                 // 40
inline constexpr double wheelColumnBodyHeight = wheelAreaHeight + wheelFooterHeight;                           // 500
inline constexpr double settingsContentPreferredHeight = columnTopPadding + contextBarHeight + sectionSpacing
    + sectionHeaderHeight + sectionSpacing + presetBarRowHeight + wheelColumnBodyHeight; // 640
// The smallest window shows the wheel at scale 0.7, whatever the editor's base scale.
inline constexpr double settingsContentMinimumHeight = contextBarHeight + sectionSpacing + columnTopPadding
    + sectionHeaderHeight + sectionSpacing + presetBarRowHeight + guidanceRowHeight + tightSpacing
    + 2 * 0.7
        * (WheelMetrics::outerRadius + WheelMetrics::folderRingGap + WheelMetrics::folderRingThickness
           + WheelMetrics::editorCanvasPadding)
    + tightSpacing + wheelFooterHeight; // 512.8
inline constexpr double settingsWindowPreferredWidth = 1260;
inline constexpr double settingsWindowMinimumWidth = 960;
inline constexpr double settingsContentMinimumWidth = settingsWindowMinimumWidth;
inline constexpr double settingsWindowPreferredHeight =
    topBarHeight + settingsContentPreferredHeight + windowExtraHeight; // 690
inline constexpr double settingsWindowMinimumHeight =
    topBarHeight + settingsContentMinimumHeight + windowExtraHeight; // 562.8
inline constexpr double generalSettingsWindowWidth = 460;
inline constexpr double generalSettingsWindowHeight = 720;

// ---- Colours ---------------------------------------------------------------------
QColor accentBlue();   // (4, 118, 255) / 255
QColor titleNavy();    // (42, 56, 100) / 255
QColor topBarGradientLightStart();
QColor topBarGradientLightEnd();
QColor topBarGradientDarkStart();
QColor topBarGradientDarkEnd();
// White in light, sRGB (0.18, 0.19, 0.22) in dark: windows, panels, button faces.
QColor panelBackground(ColorScheme scheme);
// Accent of hint titles and icons: accentBlue in light, (0.45, 0.72, 1.0) in dark.
QColor accent(ColorScheme scheme);
// Hint pill texts: titleNavy in light, (0.78, 0.82, 0.9) in dark.
QColor hintText(ColorScheme scheme);
// The top bar's product title: titleNavy in light, (0.86, 0.89, 0.94) in dark.
QColor topBarTitle(ColorScheme scheme);
// The primary and secondary text colours of the scheme (the platform's label colours).
QColor primary(ColorScheme scheme);
QColor secondary(ColorScheme scheme);
// The desktop's accent (selection highlight) colour of the scheme.
QColor systemAccent(ColorScheme scheme);
// The primary colour at an opacity, as hairlines and borders use it.
QColor primaryAt(ColorScheme scheme, double opacity);

// The top bar's background: a leading-to-trailing gradient across the rectangle.
QLinearGradient topBarGradient(ColorScheme scheme, const QRectF &rect);

// The scheme a widget is drawn in: the appearance store gives every window the palette
// of its resolved scheme, so a widget reads it from its own palette and follows a
// switch at once (Qt sends it a palette change). Read by the program's one rule
// (DesktopColorScheme::isDarkPalette: a dark window colour is the dark scheme).
ColorScheme schemeOf(const QWidget *widget);

// ---- Fonts -----------------------------------------------------------------------
// The system font at a size (device-independent pixels) and weight.
QFont systemFont(double pointSize, QFont::Weight weight = QFont::Normal);
QFont headlineFont();    // semibold, one step above the body
QFont subheadlineFont(); // medium, one step below the body
QFont captionFont();     // medium, small

// ---- Links -----------------------------------------------------------------------
// A link's hover state: entering pushes the pointing-hand cursor, leaving pops it.
void updatePointingHandCursor(bool hovering);

// ---- Web addresses ---------------------------------------------------------------
QUrl makeWebURL(const QString &address); // requires a valid address
QUrl websiteURL();
QUrl presetsPageURL(); // the website's "/presets"

} // namespace SettingsDesign
