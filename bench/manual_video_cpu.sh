#!/usr/bin/env bash
# What the user manual's looping video costs while it plays: the real program at its first
# start (a fresh data folder, so the manual opens on its first page with its video) on a
# private Xvfb desktop with openbox. Prints, for the manual left untouched,
#   - clock ticks (utime+stime of the whole program) over the measured span and the share
#     of one core they make, with the processor time of each busy thread;
#   - resident memory at the end;
#   - with --minimised, the same once the manual is minimised (it should cost nothing).
# Prints figures; it is not a test.
#   bash bench/manual_video_cpu.sh [build-dir] [--seconds N] [--display :N] [--minimised] [--runs N]
# KESTAVON=path runs another build of the program (paired runs: before/after a change).
set -euo pipefail
build=build
display=
seconds=30
minimised=
runs=1
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds=$2; shift ;;
    --display) display=$2; shift ;;
    --minimised) minimised=1 ;;
    --runs) runs=$2; shift ;;
    *) build=$1 ;;
  esac
  shift
done
build=$(cd "$build" && pwd)
program=${KESTAVON:-$build/src/kestavon}
# shellcheck source=lib/desktop.sh
. "$(dirname "$0")/lib/desktop.sh"
start_desktop "$display"

threads() { # pid -> "tid name ns-on-cpu" per thread
  local t
  for t in /proc/"$1"/task/*; do
    printf '%s %s %s\n' "${t##*/}" "$(tr ' ' '_' 2>/dev/null <"$t/comm")" "$(awk '{print $1}' "$t/schedstat" 2>/dev/null)"
  done
}

measure() { # pid label
  local hz before after t0 t1
  hz=$(getconf CLK_TCK)
  t0=$(threads "$1")
  before=$(ticks "$1")
  sleep "$seconds"
  after=$(ticks "$1")
  t1=$(threads "$1")
  printf '  %-22s %4d ticks in %s s = %5.1f %% of a core   (VmRSS %.1f MB)\n' "$2" "$((after - before))" \
    "$seconds" "$(echo "($after - $before) * 100 / ($seconds * $hz)" | bc -l)" \
    "$(awk '/^VmRSS:/ {print $2 / 1024}' "/proc/$1/status")"
  # Threads present at both ends, summed by name (the pooled ones come and go).
  join <(echo "$t0" | sort) <(echo "$t1" | sort) | awk -v secs="$seconds" '
    { cpu[$2] += ($5 - $3) / 1e6; n[$2]++ }
    END { for (t in cpu) if (cpu[t] / secs >= 0.5)
            printf "    %2d thread(s) %-16s %7.1f ms on CPU a second\n", n[t], t, cpu[t] / secs }' | sort -k5 -rn
}

for run in $(seq "$runs"); do
  use_home "$work/home$run" "$work/runtime$run"
  pidfile="$work/kestavon$run.pid"
  kpid=$(start_program "$pidfile" "$program")
  manual=
  for _ in $(seq 300); do
    # --all: without it xdotool takes a window matching either condition (the settings
    # window would be minimised in place of the manual).
    manual=$(xdotool search --all --onlyvisible --pid "$kpid" --name '^用户手册$' 2>/dev/null | head -1 || true)
    [ -n "$manual" ] && break
    sleep 0.1
  done
  if [ -z "$manual" ]; then
    echo "run $run: the manual did not open" >&2
    exit 1
  fi
  # The manual in front, as at a first start, and its video past its first frames.
  xdotool windowactivate --sync "$manual" 2>/dev/null || true
  sleep 5
  echo "== run $run: $program (display $DISPLAY)"
  measure "$kpid" "manual page 1 playing:"
  if [ -n "$minimised" ]; then
    xdotool windowminimize --sync "$manual" 2>/dev/null || true
    sleep 2
    measure "$kpid" "manual minimised:"
  fi
  kill -TERM "$kpid" 2>/dev/null || true
  for _ in $(seq 100); do kill -0 "$kpid" 2>/dev/null || break; sleep 0.1; done
  rm -f "$pidfile"
done
