#pragma once

// The two glass looks of the wheel: the live overlay, and the preview that the settings
// window shows.
enum class WheelGlassStyleVariant { liveOverlay, settingsPreview };

// The look of a whole wheel canvas; every caller draws the overlay look.
enum class WheelAppearance { overlay, editor };

// The look of a sector label; the canvas builds every label in the overlay style.
enum class WheelSectorLabelStyle { overlay, editor };
