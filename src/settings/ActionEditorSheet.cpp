/*
 * Defines the default destructor of the sheet interface out of line.
 */
#include "settings/ActionEditorSheet.h"

ActionEditorSheet::~ActionEditorSheet() = default;
