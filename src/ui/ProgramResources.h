#pragma once

// Makes the program's bundled resources (icons, manual media) reachable under ":/".
// They live in a static library, so they are registered explicitly; calling this more
// than once is harmless.
void initProgramResources();
