# Sourced by the benchmark scripts: a private Xvfb desktop with openbox, the real program
# started under its own session bus, and the clean-up of everything they started.
# Sets `work` (a temporary folder, removed at the end) and `pids` (what the clean-up ends).
work=$(mktemp -d)
pids=()
cleanup() {
  # The programs first (each runs under its own session bus), then the desktop.
  for f in "$work"/*.pid; do [ -s "$f" ] && kill -TERM "$(cat "$f")" 2>/dev/null || true; done
  for p in "${pids[@]}"; do kill -TERM -- "-$p" 2>/dev/null || kill -TERM "$p" 2>/dev/null || true; done
  sleep 0.3
  for p in "${pids[@]}"; do kill -KILL -- "-$p" 2>/dev/null || true; done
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

start_program() { # pidfile command... -> prints the program's pid
  local pidfile=$1
  shift
  setsid dbus-run-session -- sh -c 'echo $$ > "$0"; exec "$@"' "$pidfile" "$@" >/dev/null 2>&1 &
  pids+=("$!")
  for _ in $(seq 100); do [ -s "$pidfile" ] && break; sleep 0.1; done
  cat "$pidfile"
}

ticks() { # pid -> utime+stime of the whole process
  awk '{print $14 + $15}' "/proc/$1/stat"
}
