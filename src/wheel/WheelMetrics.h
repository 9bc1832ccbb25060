#pragma once
// Every size of the wheel, in device-independent pixels (Qt's logical coordinates).
// The overlay, the hit tests, the drawing and the settings window's wheel editor all read
// these numbers, so the wheel looks and behaves the same wherever it is shown.

namespace WheelMetrics {

inline constexpr double dragThreshold = 24;
// How far a held wake gesture travels before the copy of the screen behind the coming
// wheel is taken: a click that stays put, a middle click that pastes, costs nothing.
inline constexpr double openingPreparationDistance = dragThreshold / 4;
// How far it travels before the wheel's first frame is drawn over that copy: a press that
// slips less and is let go pays for the copy alone.
inline constexpr double firstFramePreparationDistance = dragThreshold * 3 / 4;
inline constexpr double outerRadius = 128;
inline constexpr double innerDeadZoneRatio = 0.375;
inline constexpr double folderRingGap = 8;
inline constexpr double folderRingThickness = 60;
inline constexpr double folderRingExitTolerance = 8;
inline constexpr double canvasPadding = 4;
inline constexpr double windowMargin = 52;
inline constexpr double layoutInset = 4;
inline constexpr double outlineLineWidth = 1.0;
inline constexpr double sectorLineWidth = 1.0;
inline constexpr double editorLayoutInset = 24;
inline constexpr double editorCanvasPadding = 16;
inline constexpr double editorScale = 1.0;
inline constexpr double editorOuterHitTolerance = 18;
inline constexpr double editorInnerHitTolerance = 10;
inline constexpr double hoverTooltipMaxWidth = 168;
inline constexpr double overlayLabelIconSize = 18;
inline constexpr double editorLabelIconSize = 16;

// Derived sizes of the overlay.
inline constexpr double deadZoneRadius = innerDeadZoneRatio * outerRadius;                // 48
inline constexpr double folderRingInnerRadius = outerRadius + folderRingGap;              // 136
inline constexpr double folderRingOuterRadius = folderRingInnerRadius + folderRingThickness; // 196
inline constexpr double folderExitDistance = folderRingOuterRadius + folderRingExitTolerance; // 204
inline constexpr double canvasSide =
    2 * (outerRadius + folderRingGap + folderRingThickness + canvasPadding);             // 400
inline constexpr double windowSide = canvasSide + 2 * windowMargin;                      // 504
inline constexpr double editorCanvasSide =
    2 * (outerRadius + folderRingGap + folderRingThickness + editorCanvasPadding) * editorScale; // 424

} // namespace WheelMetrics
