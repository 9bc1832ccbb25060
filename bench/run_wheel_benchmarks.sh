#!/usr/bin/env bash
# Runs the wheel's benchmarks: the pointer-step cost offscreen, then the real program on a
# private Xvfb desktop (openbox, optionally xcompmgr) for the opening latency and the
# resident memory over 50 openings. Prints figures; it is not a test.
#   bash bench/run_wheel_benchmarks.sh [build-dir] [--compositor]
set -euo pipefail
build=${1:-build}
compositor=${2:-}
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -TERM -- "-$p" 2>/dev/null || kill -TERM "$p" 2>/dev/null || true; done
  sleep 0.3
  for p in "${pids[@]}"; do kill -KILL -- "-$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

echo "== pointer step (offscreen)"
QT_QPA_PLATFORM=offscreen "$build/bench/wheel_pointer_step_bench" 1 2>/dev/null
QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=2 "$build/bench/wheel_pointer_step_bench" 2 2>/dev/null

exec 3< <(setsid Xvfb -displayfd 1 -screen 0 1600x1000x24 -nolisten tcp 2>/dev/null & echo "pid $!")
read -r _ xpid <&3
pids+=("$xpid")
read -r dnum <&3
export DISPLAY=":$dnum"
export HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config" \
       XDG_CACHE_HOME="$work/home/cache" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
xsetroot -solid '#4d6f8f'
setsid openbox --sm-disable >/dev/null 2>&1 & pids+=("$!")
if [ "$compositor" = "--compositor" ]; then setsid xcompmgr >/dev/null 2>&1 & pids+=("$!"); fi
sleep 0.5
setsid dbus-run-session -- "$build/src/kestavon" >/dev/null 2>&1 & pids+=("$!")
for _ in $(seq 100); do
  xdotool search --name '^Kestavon Wheel$' >/dev/null 2>&1 && break
  sleep 0.1
done
sleep 1
kpid=$(pgrep -n -f "^$build/src/kestavon" || pgrep -n kestavon)
echo "== opening latency and memory (display $DISPLAY${compositor:+, with a compositor})"
"$build/bench/wheel_open_latency_bench" "${OPENINGS:-50}" "$kpid"
