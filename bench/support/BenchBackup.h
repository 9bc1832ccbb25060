#pragma once
// The full backup the restore benchmarks write and restore.
#include <QString>

#include "model/KestavonFullBackup.h"

// A full backup of `count` application profiles (bundle identifiers `prefix`0, `prefix`1, …),
// each holding the default actions with one script of its own; `light`: each holding one
// script and an empty wheel only (a few hundred bytes, so that 20,000 of them stay within
// the 64 MB a backup file may have).
KestavonFullBackup makeBenchBackup(int count, const QString &prefix, bool light = false);
