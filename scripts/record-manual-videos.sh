#!/usr/bin/env bash
# Re-makes the user manual's demonstration videos (resources/manual/manual_*.webm) from the
# real program: each scene starts a virtual X display with a window manager and Kestavon
# on a fresh data folder, records a region of the screen with ffmpeg while xdotool drives
# the mouse and keyboard, and encodes the result as a short, silent VP9 video in a WebM
# file (which the program reads with libwebm and decodes with libvpx).
#
# Usage: scripts/record-manual-videos.sh [BUILD_DIR] [SCENE...]
#   BUILD_DIR  the build folder holding src/kestavon (default: build)
#   SCENE      wake, arrange, app_profile, accessibility (default: all four)
# Environment: KV_RECORD_DISPLAY, the X display to use (default :97; it must be free).
# To keep it off some processor cores, start it under taskset; every child inherits that.
# Needs: Xvfb openbox xdotool x11-utils x11-xserver-utils xterm (scripts/install-deps.sh), and
# ffmpeg (`apt-get install ffmpeg`; left out of the install script, which CI runs every time).
set -euo pipefail
command -v ffmpeg >/dev/null || { echo "ffmpeg is needed: apt-get install ffmpeg" >&2; exit 1; }
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=${1:-build}
shift || true
SCENES=("$@")
[ ${#SCENES[@]} -gt 0 ] || SCENES=(wake arrange app_profile accessibility)
BIN=$ROOT/$BUILD/src/kestavon
[ -x "$BIN" ] || { echo "no program at $BIN: build it first" >&2; exit 1; }
export DISPLAY=${KV_RECORD_DISPLAY:-:97}
OUT=$ROOT/resources/manual
WORK=$(mktemp -d /tmp/kestavon-record.XXXXXX)
SCREEN_W=1280
SCREEN_H=800
FPS=20
# The manual's frame is 660 by 360 points (ratio 720:393); the videos keep that shape.
VIDEO_W=720
VIDEO_H=392

DESKTOP_PIDS=()
PROGRAM_PID=""

log() { echo "[record] $*" >&2; }

stop_program() {
  if [ -n "$PROGRAM_PID" ]; then
    kill "$PROGRAM_PID" 2>/dev/null || true
    wait "$PROGRAM_PID" 2>/dev/null || true
    PROGRAM_PID=""
  fi
}

stop_desktop() {
  stop_program
  local i
  for ((i = ${#DESKTOP_PIDS[@]} - 1; i >= 0; i--)); do
    kill "${DESKTOP_PIDS[$i]}" 2>/dev/null || true
    wait "${DESKTOP_PIDS[$i]}" 2>/dev/null || true
  done
  DESKTOP_PIDS=()
}

cleanup() {
  if [ -n "${RECORDER_PID:-}" ]; then
    kill -INT "$RECORDER_PID" 2>/dev/null || true
    wait "$RECORDER_PID" 2>/dev/null || true
  fi
  stop_desktop
  rm -rf "$WORK"
}
trap cleanup EXIT

# Waits up to $1 seconds for the command that follows to succeed.
wait_for() {
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds))
  until "$@" >/dev/null 2>&1; do
    if [ $SECONDS -ge $deadline ]; then
      log "timed out waiting for: $*"
      return 1
    fi
    sleep 0.2
  done
}

wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }

# Xvfb (extra arguments are passed on, e.g. "-extension XTEST") and openbox on a light
# background, so that the recorded region reads like a desktop.
start_desktop() {
  if xdpyinfo >/dev/null 2>&1; then
    echo "display $DISPLAY is in use; choose another with KV_RECORD_DISPLAY" >&2
    exit 1
  fi
  Xvfb "$DISPLAY" -screen 0 "${SCREEN_W}x${SCREEN_H}x24" -nolisten tcp "$@" >"$WORK/xvfb.log" 2>&1 &
  DESKTOP_PIDS+=($!)
  wait_for 10 xdpyinfo
  openbox >"$WORK/openbox.log" 2>&1 &
  DESKTOP_PIDS+=($!)
  wait_for 10 wm_running
  xsetroot -solid '#d5dbe3'
}

# A fresh data folder for one scene: the manual already seen, nothing else set, so the
# program starts with its default wheel and library.
prepare_home() {
  local home=$WORK/home-$1
  rm -rf "$home"
  mkdir -p "$home/config/Kestavon" "$home/data" "$home/runtime"
  chmod 700 "$home/runtime"
  printf '[General]\nkestavon.userManual.seenVersion=1\n' >"$home/config/Kestavon/Kestavon.conf"
  echo "$home"
}

start_program() {
  local home=$1
  HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_RUNTIME_DIR=$home/runtime \
    DBUS_SESSION_BUS_ADDRESS=disabled: QT_QPA_PLATFORM=xcb LANG=C.UTF-8 \
    "$BIN" >"$WORK/kestavon.log" 2>&1 &
  PROGRAM_PID=$!
}

# The id of the first visible window whose title matches $1, waiting for it.
window_named() {
  local id=""
  local deadline=$((SECONDS + 15))
  while [ -z "$id" ] && [ $SECONDS -lt $deadline ]; do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1 || true)
    [ -n "$id" ] || sleep 0.2
  done
  [ -n "$id" ] || { log "no window named $1"; return 1; }
  echo "$id"
}

# A plain terminal window standing in for "another application".
start_terminal() {
  xterm -geometry "$1" -bg '#fbfbfa' -fg '#30343a' -fa 'WenQuanYi Micro Hei Mono' -fs 12 \
    -title "$2" -e sh -c 'printf "%s\n" "$0"; exec sleep 3600' "$3" >/dev/null 2>&1 &
  DESKTOP_PIDS+=($!)
  local id
  id=$(window_named "^$2\$")
  xdotool windowactivate --sync "$id" windowraise "$id"
}

# Moves the pointer by (dx, dy) in $3 steps of $4 seconds each, with real motion events
# (a warp would not move the wheel's pointer tracking).
glide() {
  local dx=$1 dy=$2 steps=$3 pause=$4
  local args=() i x=0 y=0 nx ny
  for ((i = 1; i <= steps; i++)); do
    nx=$((dx * i / steps))
    ny=$((dy * i / steps))
    args+=(mousemove_relative -- $((nx - x)) $((ny - y)) sleep "$pause")
    x=$nx
    y=$ny
  done
  xdotool "${args[@]}"
}

# Records the region W x H at X,Y into $WORK/$5.mkv, in the background, until
# finish_recording; returns once ffmpeg has started writing. However long a loaded machine
# takes to start it, the still frames before the first movement are cut later.
RECORDER_PID=""
start_recording() {
  local w=$1 h=$2 x=$3 y=$4 name=$5
  rm -f "$WORK/$name.mkv"
  ffmpeg -hide_banner -loglevel error -nostdin -y -f x11grab -draw_mouse 1 \
    -framerate "$FPS" -video_size "${w}x${h}" -i "${DISPLAY}.0+${x},${y}" \
    -c:v ffv1 -threads 2 -cluster_time_limit 200 "$WORK/$name.mkv" &
  RECORDER_PID=$!
  local deadline=$((SECONDS + 30))
  until [ "$(stat -c %s "$WORK/$name.mkv" 2>/dev/null || echo 0)" -gt 1000 ]; do
    [ $SECONDS -lt $deadline ] || { log "ffmpeg recorded nothing"; return 1; }
    sleep 0.1
  done
  sleep 0.3
}

finish_recording() {
  kill -INT "$RECORDER_PID"
  wait "$RECORDER_PID" || true
  RECORDER_PID=""
}

duration_of() {
  ffprobe -v error -show_entries format=duration -of default=noprint_wrappers=1:nokey=1 "$WORK/$1.mkv"
}

# Joins the moving parts of two recordings of one size into $WORK/$3.mkv, the second
# fading in over the end of the first, which holds its last picture (an opened menu, a
# switch just turned on) for two seconds so it can be read.
join_recordings() {
  local first=$1 second=$2 joined=$3
  local span1 span2 from1 len1 from2 len2 offset
  span1=$(active_span "$first")
  span2=$(active_span "$second")
  from1=$(awk -v s="${span1% *}" 'BEGIN { f = s - 0.3; print (f < 0 ? 0 : f) }')
  len1=$(awk -v f="$from1" -v e="${span1#* }" -v t="$(duration_of "$first")" \
    'BEGIN { e += 2.0; if (e > t) e = t; print e - f }')
  from2=$(awk -v s="${span2% *}" 'BEGIN { f = s - 0.3; print (f < 0 ? 0 : f) }')
  len2=$(awk -v f="$from2" -v e="${span2#* }" 'BEGIN { print e + 0.8 - f }')
  offset=$(awk -v l="$len1" 'BEGIN { print l - 0.4 }')
  ffmpeg -hide_banner -loglevel error -y \
    -ss "$from1" -t "$len1" -i "$WORK/$first.mkv" -ss "$from2" -t "$len2" -i "$WORK/$second.mkv" \
    -filter_complex "[0:v]fps=${FPS},settb=1/${FPS},setpts=N/(${FPS}*TB)[a];[1:v]fps=${FPS},settb=1/${FPS},setpts=N/(${FPS}*TB)[b];[a][b]xfade=transition=fade:duration=0.4:offset=${offset}" \
    -c:v ffv1 -threads 2 "$WORK/$joined.mkv"
}

# The span of $WORK/$1.mkv in which something moves, as "start end" in seconds: the still
# frames before the first change and after the last one are cut, however long a loaded
# machine took to start the recorder or the program to respond.
active_span() {
  local file=$WORK/$1.mkv
  local total
  total=$(duration_of "$1")
  ffmpeg -hide_banner -nostdin -i "$file" -vf "freezedetect=n=0.00001:d=0.3" -an -f null - 2>&1 |
    awk -v total="$total" '
      /freeze_start:/ { start = $NF + 0; open = 1 }
      /freeze_end:/ { end = $NF + 0; open = 0; if (start < 0.05 && first == "") first = end }
      END {
        from = (first == "") ? 0 : first
        to = open ? start : total
        printf "%.2f %.2f\n", from, to
      }'
}

# Encodes the moving part of $WORK/$1.mkv (with $2 seconds of stillness kept before it
# and $3 after) into resources/manual/$1.webm: scaled to the manual's frame, VP9, no sound,
# no metadata.
encode() {
  local name=$1 before=$2 after=$3
  local span from length
  span=$(active_span "$name")
  from=$(awk -v s="${span% *}" -v b="$before" 'BEGIN { f = s - b; print (f < 0 ? 0 : f) }')
  length=$(awk -v s="${span% *}" -v e="${span#* }" -v b="$before" -v a="$after" -v f="$from" \
    'BEGIN { print e + a - f }')
  log "$name: moving from ${span% *} s to ${span#* } s"
  ffmpeg -hide_banner -loglevel error -y -ss "$from" -t "$length" -i "$WORK/$name.mkv" \
    -vf "setpts=PTS-STARTPTS,fps=${FPS},scale=${VIDEO_W}:${VIDEO_H}:flags=lanczos,format=yuv420p" \
    -c:v libvpx-vp9 -b:v 0 -crf 38 -deadline good -cpu-used 2 -row-mt 1 -threads 3 -g 240 \
    -an -map_metadata -1 -fflags +bitexact -f webm -dash 0 "$OUT/$name.webm"
  log "$OUT/$name.webm: $(stat -c %s "$OUT/$name.webm") bytes"
}

# Page 1: in another application, holding the middle button and moving opens the wheel
# under the pointer; moving onto a sector lights it, releasing runs it.
scene_wake() {
  start_desktop
  start_program "$(prepare_home wake)"
  window_named '^Kestavon$' >/dev/null
  start_terminal 84x22+246+150 "notes.txt" "会议纪要：下周发布前完成轮盘的最终检查。"
  sleep 1
  local cx=620 cy=365
  xdotool mousemove $((cx + 150)) $((cy + 120))
  start_recording 734 400 $((cx - 367)) $((cy - 215)) manual_wake
  sleep 0.5
  glide -150 -120 16 0.03
  sleep 0.4
  xdotool mousedown 2
  glide 0 -40 8 0.02          # past the wake threshold: the wheel opens under the pointer
  sleep 0.6
  glide 70 10 12 0.03         # onto a sector, which lights up
  sleep 0.5
  glide -20 90 14 0.03        # on to the next one
  sleep 0.8
  xdotool mouseup 2           # releasing runs that sector's action and closes the wheel
  sleep 0.6
  glide 100 60 14 0.03
  finish_recording
  stop_desktop
  encode manual_wake 0.4 0.6
}

# Page 2: an action of the library dragged onto a sector of the wheel editor replaces
# what the sector held.
scene_arrange() {
  start_desktop
  start_program "$(prepare_home arrange)"
  window_named '^Kestavon$' >/dev/null
  sleep 2
  xdotool mousemove 438 321 click 1     # the "快捷输入" category of the library
  sleep 1
  xdotool mousemove 520 640
  start_recording 850 464 295 240 manual_arrange
  sleep 0.5
  glide -160 -74 14 0.03                # onto the row "补充完善"
  sleep 0.5
  xdotool mousedown 1
  glide 12 0 3 0.03
  glide 600 60 30 0.035                 # over the wheel, onto the sector "全选"
  sleep 0.7
  xdotool mouseup 1
  sleep 1.2
  glide -200 -20 16 0.03
  sleep 0.4
  finish_recording
  stop_desktop
  encode manual_arrange 0.4 0.6
}

# Page 3: a profile of its own for one application is added from the profile column and
# enabled; with that application in front the wheel is its own (its name in the centre).
scene_app_profile() {
  start_desktop
  start_program "$(prepare_home app_profile)"
  window_named '^Kestavon$' >/dev/null
  sleep 2
  xdotool mousemove 380 300
  start_recording 880 480 25 95 profile_add
  sleep 0.5
  glide -150 -137 14 0.03               # to "添加应用"
  sleep 0.3
  xdotool click 1
  window_named '^选择应用$' >/dev/null
  sleep 0.6
  xdotool type --delay 90 xterm
  sleep 0.5
  glide 250 65 14 0.03                  # the row "UXTerm"
  sleep 0.3
  xdotool click --repeat 2 --delay 80 1
  sleep 1.0
  glide -242 34 18 0.03                 # its switch: the profile is enabled
  sleep 0.3
  xdotool click 1
  sleep 1.6
  finish_recording
  # The application in front: its own wheel.
  xterm -geometry 84x22+246+150 -bg '#fbfbfa' -fg '#30343a' -fa 'WenQuanYi Micro Hei Mono' -fs 12 \
    -class UXTerm -title UXTerm \
    -e sh -c 'exec sleep 3600' >/dev/null 2>&1 &
  DESKTOP_PIDS+=($!)
  window_named '^UXTerm$' >/dev/null
  sleep 1
  local cx=620 cy=390
  xdotool mousemove $((cx + 120)) $((cy + 100))
  start_recording 880 480 $((cx - 440)) $((cy - 240)) profile_wheel
  sleep 0.4
  glide -120 -100 14 0.03
  sleep 0.3
  xdotool mousedown 2
  glide 0 -40 8 0.02
  sleep 0.6
  glide 70 10 12 0.03
  sleep 1.0
  xdotool mouseup 2
  sleep 0.8
  finish_recording
  stop_desktop
  join_recordings profile_add profile_wheel manual_app_profile
  encode manual_app_profile 0.4 0.6
}

# Page 5: on an X server that offers no input synthesis (no XTEST), the settings window
# marks the missing permission and its menu says what is needed; on one that does, the
# mark is gone and the wheel opens. Without XTEST the pointer is warped and the click is
# sent to the window directly.
scene_accessibility() {
  start_desktop -extension XTEST
  start_program "$(prepare_home accessibility_off)"
  local settings
  settings=$(window_named '^Kestavon$')
  sleep 2
  xdotool mousemove 560 330 2>/dev/null
  start_recording 734 400 300 95 permission_missing
  local step warps=()
  for ((step = 1; step <= 16; step++)); do
    warps+=(mousemove $((560 + 129 * step / 16)) $((330 - 210 * step / 16)) sleep 0.03)
  done
  xdotool "${warps[@]}" 2>/dev/null
  sleep 0.5
  xdotool click --window "$settings" 1 2>/dev/null   # the warning mark opens its menu
  sleep 3
  finish_recording
  stop_desktop
  start_desktop
  start_program "$(prepare_home accessibility_on)"
  window_named '^Kestavon$' >/dev/null
  sleep 2
  xdotool mousemove 560 330
  start_recording 734 400 300 95 permission_granted
  glide 129 -210 16 0.03                # where the mark was: nothing is missing now
  sleep 0.6
  glide -60 210 16 0.03
  sleep 0.2
  xdotool mousedown 2
  glide 0 -40 8 0.02                    # and the wheel opens
  sleep 0.6
  glide 70 10 12 0.03
  sleep 0.8
  xdotool mouseup 2
  sleep 0.6
  finish_recording
  stop_desktop
  join_recordings permission_missing permission_granted manual_accessibility
  encode manual_accessibility 0.4 0.6
}

mkdir -p "$OUT"
for scene in "${SCENES[@]}"; do
  log "scene $scene"
  "scene_$scene"
done
