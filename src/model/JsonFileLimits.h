#pragma once
#include <QtGlobal>

// Largest JSON file that Kestavon reads from a file of the user's choice (a full backup,
// a shareable preset file or a configuration chosen for import). The readers reject
// anything larger as not being their format, and the open panel reads at most one byte
// past it, so a huge file costs neither the memory nor the time of reading it all. The
// files of the data folder are read up to the same bound (AtomicFileStore), and what the
// program writes there, or into a full backup, keeps to it.
inline constexpr qint64 maximumJSONFileBytes = 64 * 1024 * 1024;
