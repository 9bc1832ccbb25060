#!/usr/bin/env bash
# Configures Kestavon into ./build (Ninja, optimised, without debug information) and builds
# the program with what it needs to run (the `kestavon` target brings the media module it
# loads), not the tests and benchmarks: scripts/run-tests.sh builds those. A new compiler's
# new warning stays a warning here; scripts/run-tests.sh passes -DKESTAVON_WERROR=ON, so the
# tests (and CI) fail on it. Further arguments go to the configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTAVON_WERROR=OFF "$@" >/dev/null
cmake --build build -j "$(nproc)" --target kestavon
