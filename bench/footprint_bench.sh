#!/usr/bin/env bash
# Kestavon's footprint as a user's desktop sees it: the real program on a private Xvfb
# desktop with openbox and a fresh data folder. Prints
#   - resident memory (VmRSS, and Pss from smaps_rollup) after start-up, after the first
#     windows were closed, and after 30 wheel openings by middle-button drags;
#   - the opening latency of those drags (threshold-crossing step to the wheel mapped, and
#     to the first changed pixel), the first opening after the start on its own as well;
#   - plain middle clicks that never become a wheel (held 80 ms, and pressed and released
#     at once): how soon the window under the pointer gets its click, the program's
#     processor time per click and its resident memory before and after;
#   - idle CPU once start-up has settled: clock ticks per minute (utime+stime) and wake-ups
#     per minute of each thread (voluntary context switches), twice: with the settings
#     window open and untouched (as start-up leaves it; the manual of a first start closed),
#     and at the end with every window closed.
# With --peer it also measures gnome-pie (if installed) on the same display: its memory and
# idle ticks, then both menus' opening latency taking turns (gnome-pie from the key press,
# Kestavon from the threshold-crossing drag step, each to its window mapped and to the first
# changed pixel). For that series Kestavon is started again, so that its first turn is the
# first opening after a start. Prints figures; it is not a test.
#   bash bench/footprint_bench.sh [build-dir] [--peer] [--display :N] [--idle SECONDS] [--manual-seen]
#                                 [--by-mapping] [--scale S]
# --scale S runs Kestavon at QT_SCALE_FACTOR=S, its drags S device pixels a point (the
# threshold crossed at 30 points, the probe 100 points above the press), and gnome-pie at
# GDK_SCALE=S rounded up (GTK scales by whole numbers only).
# --by-mapping adds where the resident memory lies at the end: Rss by mapped file (and the
# anonymous total), largest first.
set -euo pipefail
build=build
peer=
display=
idle=60
openings=${OPENINGS:-30}
manual_seen=
by_mapping=
scale=1
while [ $# -gt 0 ]; do
  case "$1" in
    --peer) peer=1 ;;
    --display) display=$2; shift ;;
    --idle) idle=$2; shift ;;
    --manual-seen) manual_seen=1 ;;
    --by-mapping) by_mapping=1 ;;
    --scale) scale=$2; shift ;;
    *) build=$1 ;;
  esac
  shift
done
build=$(cd "$build" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=lib/desktop.sh
. "$here/lib/desktop.sh"

# The probe is a plain Xlib client: built here from its source, always current.
probe="$work/menu_map_latency"
g++ -O2 -std=c++20 -o "$probe" "$here/menu_map_latency.cpp" -lX11 -lXtst

start_desktop "$display"
use_home "$work/home" "$work/runtime"
# Each program reads only its own toolkit's variable.
export QT_SCALE_FACTOR=$scale MENU_LATENCY_SCALE=$scale GDK_SCALE
GDK_SCALE=$(awk -v s="$scale" 'BEGIN { n = int(s); print (n < s ? n + 1 : n) }')
# --manual-seen: an everyday start, after the first one showed the manual and its videos.
if [ -n "$manual_seen" ]; then
  mkdir -p "$XDG_CONFIG_HOME/Kestavon"
  printf '[General]\nkestavon.userManual.seenVersion=1\n' > "$XDG_CONFIG_HOME/Kestavon/Kestavon.conf"
fi

memory() { # pid label
  local rss pss
  rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$1/status")
  pss=$(awk '/^Pss:/ {print $2}' "/proc/$1/smaps_rollup")
  printf '  %-34s VmRSS %6.1f MB   Pss %6.1f MB   (%s)\n' "$2" "$(echo "$rss/1024" | bc -l)" \
    "$(echo "$pss/1024" | bc -l)" "$(awk '/^Rss(Anon|File|Shmem):/ {printf "%s %.1f ", $1, $2 / 1024}' "/proc/$1/status")"
}

switches() { # pid -> "tid name voluntary involuntary ns-on-cpu" per thread
  local t
  for t in /proc/"$1"/task/*; do
    printf '%s %s %s %s %s\n' "${t##*/}" "$(tr ' ' '_' <"$t/comm")" \
      "$(awk '/^voluntary_ctxt_switches/ {print $2}' "$t/status")" \
      "$(awk '/^nonvoluntary_ctxt_switches/ {print $2}' "$t/status")" \
      "$(awk '{print $1}' "$t/schedstat" 2>/dev/null)"
  done
}

idle_cpu() { # pid seconds
  local before after s0 s1 hz
  hz=$(getconf CLK_TCK)
  s0=$(switches "$1")
  before=$(ticks "$1")
  sleep "$2"
  after=$(ticks "$1")
  s1=$(switches "$1")
  printf '  idle CPU over %s s: %s ticks (%.1f ticks a minute at %s ticks a second)\n' \
    "$2" "$((after - before))" "$(echo "($after - $before) * 60 / $2" | bc -l)" "$hz"
  # Threads present at both ends (a pooled thread may have ended in between).
  join <(echo "$s0" | sort) <(echo "$s1" | sort) | awk -v secs="$2" '
    { woke = ($7 - $3) + ($8 - $4); cpu = ($9 - $5) / 1e6; total += woke; totalCpu += cpu
      if (woke > 0) printf "    thread %-16s %6.1f wake-ups a minute, %6.1f ms on CPU a minute\n", $2, woke * 60 / secs, cpu * 60 / secs }
    END { printf "    all threads      %6.1f wake-ups a minute, %6.1f ms on CPU a minute\n", total * 60 / secs, totalCpu * 60 / secs }'
}

echo "== Kestavon (display $DISPLAY, fresh data folder, scale $scale)"
started=$(date +%s)
kpid=$(start_program "$work/kestavon.pid" "${KESTAVON:-$build/src/kestavon}")
# Start-up shows the settings window (and, at the first start, the manual) after a moment.
wait_for_wheel_window "$kpid"
sleep 4
memory "$kpid" "after start-up, windows shown:"
if [ "$idle" -gt 0 ]; then
  # The manual of a first start plays its videos: the user closes it and leaves the
  # settings window open, untouched.
  for w in $(xdotool search --onlyvisible --pid "$kpid" --name '^用户手册$' 2>/dev/null || true); do
    xdotool windowactivate --sync "$w" key alt+F4 2>/dev/null || true
  done
  # Start-up's own delayed work (the usage report goes out 30 s after the start) is no
  # idle cost: the window waits until it has passed.
  sleep $((started + 40 - $(date +%s) > 3 ? started + 40 - $(date +%s) : 3))
  echo "  -- settings window open, untouched (from 40 s after the start)"
  idle_cpu "$kpid" "$idle"
fi
# A user closes the first windows (openbox's Alt+F4) and works in other applications.
close_windows() { # pid
  local shown w
  for _ in 1 2 3; do
    shown=$(xdotool search --onlyvisible --pid "$1" 2>/dev/null || true)
    [ -z "$shown" ] && break
    for w in $shown; do
      xdotool windowactivate --sync "$w" key alt+F4 2>/dev/null || true
      sleep 0.5
    done
  done
}
close_windows "$kpid"
# The program gives back idle memory 1.5 s after a window closed or the wheel went.
sleep 3
memory "$kpid" "first windows closed:"
"$probe" drag "$openings"
sleep 3
memory "$kpid" "after $openings wheel openings:"
# The allocator's free blocks go back once the wheel has rested 10 s.
sleep 9
memory "$kpid" "and after the wheel rested 12 s:"
if [ -n "$by_mapping" ]; then
  awk '/^[0-9a-f]+-[0-9a-f]+ / { name = ($6 == "" ? "[anonymous]" : $6) }
       /^Rss:/ { rss[name] += $2 }
       END { for (n in rss) if (rss[n] >= 64) printf "    %8.1f MB  %s\n", rss[n] / 1024, n }' \
    "/proc/$kpid/smaps" | sort -rn | head -40
fi
if [ "$idle" -gt 0 ]; then
  echo "  -- every window closed"
  idle_cpu "$kpid" "$idle"
fi
"$probe" click "$openings" 80 "$kpid"
"$probe" click "$openings" 0 "$kpid"

if [ -n "$peer" ]; then
  if ! command -v gnome-pie >/dev/null; then
    echo "== gnome-pie is not installed (apt-get install gnome-pie on this machine only)"
    exit 0
  fi
  echo "== gnome-pie $(dpkg-query -W -f='${Version}' gnome-pie 2>/dev/null) (same display, its default pies, GDK_SCALE $GDK_SCALE)"
  mkdir -p "$HOME/.config" "$HOME/.local/share"
  gpid=$(XDG_CONFIG_HOME="$HOME/.config" start_program "$work/gnome-pie.pid" gnome-pie)
  for _ in $(seq 100); do
    [ -s "$HOME/.config/gnome-pie/pies.conf" ] && xdotool search --name '^gnome-pie$' >/dev/null 2>&1 && break
    sleep 0.1
  done
  sleep 3
  memory "$gpid" "after start-up:"
  if [ "$idle" -gt 0 ]; then
    idle_cpu "$gpid" "$idle"
  fi
  # Kestavon once more from its start, as the user's next login would have it: the first
  # turn of the series is its first opening after a start.
  kill -TERM "$kpid"
  for _ in $(seq 100); do [ -d "/proc/$kpid" ] || break; sleep 0.1; done
  rm -f "$work/kestavon.pid" # it has ended: the clean-up must not signal that number again
  kpid=$(start_program "$work/kestavon-again.pid" "${KESTAVON:-$build/src/kestavon}")
  wait_for_wheel_window "$kpid"
  sleep 4
  close_windows "$kpid"
  sleep 3
  # Its default "Window" pie by its default key chord, taking turns with Kestavon's drag so
  # that the machine's load falls on both alike.
  echo "== opening latency side by side (${PEER_RUNS:-40} turns each; Kestavon started again, its first turn the first opening after the start)"
  "$probe" both "${PEER_RUNS:-40}" ctrl+alt+w
  memory "$gpid" "gnome-pie after its openings:"
fi
