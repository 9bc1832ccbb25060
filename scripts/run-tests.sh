#!/usr/bin/env bash
# Builds Kestavon and runs every test (unit, widget and real X server tests). The
# program's code, its tests and its benchmarks must build without a warning here: the
# program first (scripts/build.sh), then every other target.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh -DKESTAVON_WERROR=ON
cmake --build build -j "$(nproc)"
ctest --test-dir build --output-on-failure -j "$(nproc)" --timeout 600
