#!/usr/bin/env bash
# What a middle press that never becomes a wheel costs the program, paired: two builds of
# Kestavon (say the branch's base and the change) take turns on one private Xvfb desktop
# with openbox, each started afresh with a data folder of its own, and each turn plays the
# same series of presses (held 80 ms): one that slips 12 px (past the point where the
# opening is prepared, short of the threshold), one that slips 4 px, one that stays put.
# Prints, per turn, the program's processor time per press (all its threads) and how soon
# the window under the pointer got its click. Prints figures; it is not a test.
#   bash bench/slip_press_bench.sh BASE-PROGRAM CHANGED-PROGRAM [--rounds N] [--presses N] [--slips "12 4 0"]
set -euo pipefail
base=$1
changed=$2
shift 2
rounds=2
presses=150
slips="12 4 0"
while [ $# -gt 0 ]; do
  case "$1" in
    --rounds) rounds=$2; shift ;;
    --presses) presses=$2; shift ;;
    --slips) slips=$2; shift ;;
    *) echo "unknown argument $1" >&2; exit 1 ;;
  esac
  shift
done
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=lib/desktop.sh
. "$here/lib/desktop.sh"

probe="$work/menu_map_latency"
g++ -O2 -std=c++20 -I"$here" -o "$probe" "$here/menu_map_latency.cpp" -lX11 -lXtst

start_desktop
turn=0
for round in $(seq "$rounds"); do
  for which in base changed; do
    turn=$((turn + 1))
    program=$base
    [ "$which" = changed ] && program=$changed
    use_home "$work/home-$turn" "$work/runtime-$turn"
    # The manual read already: nothing plays videos meanwhile.
    mkdir -p "$XDG_CONFIG_HOME/Kestavon"
    printf '[General]\nkestavon.userManual.seenVersion=1\n' > "$XDG_CONFIG_HOME/Kestavon/Kestavon.conf"
    kpid=$(start_program "$work/kestavon-$turn.pid" "$program")
    wait_for_wheel_window "$kpid"
    sleep 4
    # The settings window of a first start goes: the presses land on the probe's window.
    for w in $(xdotool search --onlyvisible --pid "$kpid" 2>/dev/null || true); do
      xdotool windowactivate --sync "$w" key alt+F4 2>/dev/null || true
    done
    sleep 3
    echo "== round $round, $which ($program, pid $kpid)"
    for slip in $slips; do
      "$probe" click "$presses" 80 "$kpid" "$slip" | sed 's/^/  /'
    done
    kill -TERM "$kpid"
    for _ in $(seq 100); do [ -d "/proc/$kpid" ] || break; sleep 0.1; done
    rm -f "$work/kestavon-$turn.pid"
  done
done
