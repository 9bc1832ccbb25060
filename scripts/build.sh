#!/usr/bin/env bash
# Configures and builds Kestavon into ./build (Ninja, optimised, without debug
# information: a fresh build is what CI repeats on every run).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)"
