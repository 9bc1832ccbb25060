#pragma once
// Why a capture of the selected and copied text gave up.
#include <QString>

enum class SelectionCaptureError { busy, sourceChanged, inputChanged, modifiersHeld };

QString selectionCaptureErrorDescription(SelectionCaptureError error);
