#!/usr/bin/env bash
# Builds Kestavon and runs every test (unit, widget and real X server tests).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
ctest --test-dir build --output-on-failure -j "$(nproc)" --timeout 600
