#pragma once
// Once the program has settled after a gesture or after one of its windows was closed, it
// gives back the memory that idle time does not need (IdleMemoryRelease): font pages
// 1.5 s after either, the allocator's free blocks 1.5 s after a closed window or once the
// wheel has rested 10 s. Single passes after such moments: nothing runs periodically.
namespace MemoryWiring {
// Installs the hooks (once); the first pass follows the start-up.
void install();
}
