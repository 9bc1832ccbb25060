#!/usr/bin/env bash
# Runs the wheel's benchmarks: the pointer-step cost offscreen, then the real program on a
# private Xvfb desktop (openbox, optionally xcompmgr) for the opening latency and the
# resident memory over 50 openings. The figures are those of the program this script
# started, never of another Kestavon running on the machine. Prints figures; it is not a
# test.
#   bash bench/run_wheel_benchmarks.sh [build-dir] [--compositor]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
compositor=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=lib/desktop.sh
. "$here/lib/desktop.sh"

echo "== pointer step (offscreen)"
QT_QPA_PLATFORM=offscreen "$build/bench/wheel_pointer_step_bench" 1 2>/dev/null
QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=2 "$build/bench/wheel_pointer_step_bench" 2 2>/dev/null
echo "== the first frame's work (offscreen)"
QT_QPA_PLATFORM=offscreen "$build/bench/wheel_first_frame_bench" 200 ${compositor:+composited} 2>/dev/null
QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=2 "$build/bench/wheel_first_frame_bench" 200 ${compositor:+composited} 2>/dev/null

start_desktop
use_home "$work/home" "$work/runtime"
if [ "$compositor" = "--compositor" ]; then setsid xcompmgr >/dev/null 2>&1 & pids+=("$!"); fi
kpid=$(start_program "$work/kestavon.pid" "$build/src/kestavon")
if ! [ -d "/proc/$kpid" ]; then
  echo "the program did not start" >&2
  exit 1
fi
wait_for_wheel_window "$kpid"
sleep 1
echo "== opening latency and memory (display $DISPLAY${compositor:+, with a compositor}, pid $kpid)"
"$build/bench/wheel_open_latency_bench" "${OPENINGS:-50}" "$kpid"
