#pragma once
// The full backup the restore benchmarks write and restore.
#include <QString>

#include "model/KestavonFullBackup.h"

// A full backup of `count` application profiles (bundle identifiers `prefix`0, `prefix`1, …),
// each holding the default actions with one script of its own.
KestavonFullBackup makeBenchBackup(int count, const QString &prefix);
