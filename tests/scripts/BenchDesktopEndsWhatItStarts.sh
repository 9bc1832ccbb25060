#!/usr/bin/env bash
# bench/lib/desktop.sh, which the benchmark scripts source: at their end a program they
# started is gone even when it ignores TERM (its session bus's process group is killed),
# and a program that never starts ends the script with a message saying so.
#   bash BenchDesktopEndsWhatItStarts.sh <source-dir>
set -euo pipefail
root=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Whether a process is gone (a zombie waiting for its parent counts as gone).
gone() {
  [ ! -r "/proc/$1/stat" ] || [ "$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null)" = Z ]
}

cat > "$scratch/stubborn.sh" <<SCRIPT
set -euo pipefail
. "$root/bench/lib/desktop.sh"
kpid=\$(start_program "\$work/program.pid" sh -c 'trap "" TERM; exec sleep 600')
echo "\$kpid" > "$scratch/kpid"
SCRIPT
bash "$scratch/stubborn.sh"
kpid=$(cat "$scratch/kpid")
for _ in $(seq 100); do gone "$kpid" && break; sleep 0.1; done
if ! gone "$kpid"; then
  echo "a program that ignores TERM outlived the script (pid $kpid)"
  kill -KILL "$kpid" 2>/dev/null || true
  exit 1
fi

cat > "$scratch/unstarted.sh" <<SCRIPT
set -euo pipefail
. "$root/bench/lib/desktop.sh"
kpid=\$(start_program "\$work/no-such-folder/program.pid" true)
echo "went on without a program"
SCRIPT
if bash "$scratch/unstarted.sh" > "$scratch/out" 2> "$scratch/err"; then
  echo "the script went on although the program never started:"
  cat "$scratch/out" "$scratch/err"
  exit 1
fi
if ! grep -q "the program did not start" "$scratch/err" || grep -q "went on" "$scratch/out"; then
  echo "the script ended without saying the program did not start:"
  cat "$scratch/out" "$scratch/err"
  exit 1
fi
echo "the benchmark desktop ends what it starts and says when a program does not start"
