#!/usr/bin/env bash
# The real program at start-up against a notice service whose answers never end: chunked
# in pieces of 1 MiB (1 GiB at most per answer, written as fast as the machine lets it by
# notice_endless_body_bench --serve); or a status line and one header line that goes on
# for 1 GiB (--kind header); or a gzip body of 1 GiB of zeros (--kind gzip); or an https
# notice service behind an http proxy (https_proxy) whose answer to CONNECT is a header
# line of 1 GiB (--kind connect-line) or 1 GiB of short header lines (--kind
# connect-lines, each --chunk bytes long). The program asks for the latest notice as it
# starts. Prints, per run, the program's resident memory
# 20 s (--wait) after its start and its peak (VmHWM), and how much the service handed
# out. Runs the programs given (say a build of the base commit and this one) in turns.
# Prints figures; it is not a test.
#   bash bench/notice_endless_body_program.sh [--runs N] [--display :N] [--chunk BYTES]
#        [--kind body|header|gzip|connect-line|connect-lines] [--wait SECONDS] [--baseline] program...
# --baseline: the same start-up with nothing listening at the notice service's address,
# for the memory a start costs anyway.
set -euo pipefail
runs=2
display=
chunk=1048576
kind=body
wait=20
baseline=
programs=()
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift ;;
    --display) display=$2; shift ;;
    --chunk) chunk=$2; shift ;;
    --kind) kind=$2; shift ;;
    --wait) wait=$2; shift ;;
    --baseline) baseline=1 ;;
    *) programs+=("$(cd "$(dirname "$1")" && pwd)/$(basename "$1")") ;;
  esac
  shift
done
[ ${#programs[@]} -gt 0 ] || programs=("$(pwd)/build/src/kestavon")
here=$(cd "$(dirname "$0")" && pwd)
service_program=${SERVICE:-$(dirname "${programs[-1]}")/../bench/notice_endless_body_bench}
# shellcheck source=lib/desktop.sh
. "$here/lib/desktop.sh"

start_desktop "$display"
# The service: its input stays open until the clean-up (a descriptor of ours), its output
# is read line by line.
mkfifo "$work/service.in" "$work/service.out"
"$service_program" --serve "$chunk" "$kind" < "$work/service.in" > "$work/service.out" 2>/dev/null &
pids+=("$!")
exec 4> "$work/service.in"
exec 5< "$work/service.out"
read -r port <&5
echo "== service on 127.0.0.1:$port, $kind answers, pieces of $chunk bytes (display $DISPLAY)"
if [ -n "$baseline" ]; then
  port=1   # nothing listens there
  echo "== baseline: nothing answers at the notice service's address"
fi

for run in $(seq "$runs"); do
  for index in "${!programs[@]}"; do
    program=${programs[$index]}
    use_home "$work/home-$run-$index" "$work/runtime-$run-$index"
    export KESTAVON_NOTICE_API_BASE_URL="http://127.0.0.1:$port"
    case "$kind" in
      connect-*)
        # The service's name goes to the proxy, never to the resolver.
        unset http_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY no_proxy NO_PROXY
        export https_proxy="http://127.0.0.1:$port" KESTAVON_NOTICE_API_BASE_URL="https://notices.kestavon.test"
        ;;
    esac
    pidfile="$work/kestavon.pid"
    rm -f "$pidfile"
    kpid=$(start_program "$pidfile" "$program")
    sleep "$wait"
    rss=$(awk '/^VmRSS:/ {print $2 / 1024}' "/proc/$kpid/status")
    hwm=$(awk '/^VmHWM:/ {print $2 / 1024}' "/proc/$kpid/status")
    kill -TERM "$kpid" 2>/dev/null || true
    for _ in $(seq 100); do [ -d "/proc/$kpid" ] || break; sleep 0.1; done
    sent=
    [ -n "$baseline" ] || read -r -t 30 sent <&5 || true
    printf '%s run %d: resident %.1f MB after %d s, peak %.1f MB; the service handed out %s\n' \
      "$program" "$run" "$rss" "$wait" "$hwm" \
      "$( [ -n "$sent" ] && echo "$sent" | awk '{printf "%.1f MB", $2 / 1048576}' || echo "?")"
  done
done
exec 4>&-
