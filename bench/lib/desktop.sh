# Sourced by the benchmark scripts: a private Xvfb desktop with openbox, the real program
# started under its own session bus, and the clean-up of everything they started.
# Sets `work` (a temporary folder, removed at the end) and `pids` (what the clean-up ends).
work=$(mktemp -d)
pids=()
# The session buses the programs run under, one pid a line: start_program runs inside
# $(...), where an addition to `pids` would be lost.
sessions="$work/sessions"
# The session buses started here that still run (a pid that has ended may be another
# process's by now).
running_sessions() {
  local p
  [ -s "$sessions" ] || return 0
  while read -r p; do
    [ -r "/proc/$p/cmdline" ] && tr '\0' ' ' < "/proc/$p/cmdline" | grep -q '^dbus-run-session ' && echo "$p"
  done < "$sessions"
  return 0
}
cleanup() {
  # The programs first (each runs under its own session bus, in that bus's process
  # group), then the desktop.
  local p live
  live=$(running_sessions)
  for f in "$work"/*.pid; do [ -s "$f" ] && kill -TERM "$(cat "$f")" 2>/dev/null || true; done
  for p in $live "${pids[@]}"; do kill -TERM -- "-$p" 2>/dev/null || kill -TERM "$p" 2>/dev/null || true; done
  sleep 0.3
  for p in $live "${pids[@]}"; do kill -KILL -- "-$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

start_desktop() { # [display] -> exports DISPLAY: Xvfb (on a free display when none is named) and openbox
  local display=${1:-} xpid dnum
  if [ -n "$display" ]; then
    if xdpyinfo -display "$display" >/dev/null 2>&1; then
      echo "display $display is already in use" >&2
      exit 1
    fi
    setsid Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 & pids+=("$!")
    export DISPLAY=$display
    for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  else
    exec 3< <(setsid Xvfb -displayfd 1 -screen 0 1600x1000x24 -nolisten tcp 2>/dev/null & echo "pid $!")
    read -r _ xpid <&3
    pids+=("$xpid")
    read -r dnum <&3
    export DISPLAY=":$dnum"
  fi
  xsetroot -solid '#4d6f8f'
  setsid openbox --sm-disable >/dev/null 2>&1 & pids+=("$!")
  sleep 0.5
}

use_home() { # home runtime: the program's HOME and XDG folders, fresh and private
  export HOME="$1" XDG_DATA_HOME="$1/data" XDG_CONFIG_HOME="$1/config" \
         XDG_CACHE_HOME="$1/cache" XDG_RUNTIME_DIR="$2" QT_QPA_PLATFORM=xcb
  mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
}

start_program() { # pidfile command... -> prints the program's pid; fails (saying so) when it did not start
  local pidfile=$1
  shift
  setsid dbus-run-session -- sh -c 'echo $$ > "$0"; exec "$@"' "$pidfile" "$@" >/dev/null 2>&1 &
  echo "$!" >> "$sessions"
  for _ in $(seq 100); do [ -s "$pidfile" ] && break; sleep 0.1; done
  if ! [ -s "$pidfile" ]; then
    echo "the program did not start: $* wrote no pid to $pidfile within 10 s" >&2
    return 1
  fi
  cat "$pidfile"
}

wait_for_wheel_window() { # pid: until the program has made its wheel's window (start-up does), at most 10 s
  for _ in $(seq 100); do
    xdotool search --pid "$1" --name '^Kestavon Wheel$' >/dev/null 2>&1 && return 0
    sleep 0.1
  done
}

ticks() { # pid -> utime+stime of the whole process
  awk '{print $14 + $15}' "/proc/$1/stat"
}
