#pragma once
// Once the program has settled after a gesture or after one of its windows was closed, it
// gives back the memory that idle time does not need (IdleMemoryRelease). A single pass
// after each such moment: nothing runs periodically.
namespace MemoryWiring {
// Installs the hooks (once); the first pass follows the start-up.
void install();
}
