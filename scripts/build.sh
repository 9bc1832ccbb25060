#!/usr/bin/env bash
# Configures and builds Kestavon into ./build (Ninja, optimised, without debug
# information: a fresh build is what CI repeats on every run). A new compiler's new
# warning stays a warning here; scripts/run-tests.sh passes -DKESTAVON_WERROR=ON, so the
# tests (and CI) fail on it. Further arguments go to the configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTAVON_WERROR=OFF "$@" >/dev/null
cmake --build build -j "$(nproc)"
