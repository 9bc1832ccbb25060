#!/usr/bin/env bash
# The README's run command builds what the program needs and nothing more: scripts/build.sh
# builds the `kestavon` target, and in a configured tree that target brings the media
# module the program loads and none of the tests or benchmarks. The test command
# (scripts/run-tests.sh, which CI runs) builds every target before ctest runs. First the
# scripts, with cmake and ctest as stand-ins that only log their arguments; then the
# target itself, on a tree configured by the real cmake (ninja only lists the steps).
#   bash BuildScriptBuildsTheProgramAlone.sh <source-dir>
set -euo pipefail
root=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

source "$(dirname "$0")/StandIns.sh"
stand_ins "$work" cmake ctest
build_lines() { grep -E '^cmake --build ' "$work/calls" || true; }

: > "$work/calls"
PATH="$work/shims:$PATH" bash "$root/scripts/build.sh" >/dev/null
lines=$(build_lines)
if [ -z "$lines" ]; then
  echo "scripts/build.sh builds nothing"
  status=1
fi
while IFS= read -r line; do
  [ -n "$line" ] || continue
  case " $line " in
    *" --target kestavon "*) ;;
    *) echo "scripts/build.sh builds more than the program: $line"; status=1 ;;
  esac
done <<< "$lines"

: > "$work/calls"
PATH="$work/shims:$PATH" bash "$root/scripts/run-tests.sh" >/dev/null
# The last build before ctest runs builds every target (no --target, or the "all" target).
last_build=$(grep -nE '^cmake --build ' "$work/calls" | tail -1 || true)
first_ctest=$(grep -nE '^ctest ' "$work/calls" | head -1 | cut -d: -f1 || true)
case " ${last_build#*:} " in
  " ") echo "scripts/run-tests.sh builds nothing"; status=1 ;;
  *" --target "*" all "*) ;;
  *" --target "*) echo "scripts/run-tests.sh does not build every target: ${last_build#*:}"; status=1 ;;
esac
if [ -z "$first_ctest" ] || [ -z "$last_build" ] || [ "${last_build%%:*}" -gt "$first_ctest" ]; then
  echo "scripts/run-tests.sh does not build every target before ctest runs"
  status=1
fi

cmake -S "$root" -B "$work/tree" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
steps=$(ninja -C "$work/tree" -t commands kestavon)
if ! grep -q 'libkestavon-media\.so' <<< "$steps"; then
  echo "building the kestavon target leaves out the media module the program loads"
  status=1
fi
if grep -qE ' -o (tests|bench)/' <<< "$steps"; then
  echo "building the kestavon target compiles tests or benchmarks:"
  grep -E ' -o (tests|bench)/' <<< "$steps" | head -3
  status=1
fi
if [ "$status" -eq 0 ]; then
  echo "build.sh: the program and its media module ($(wc -l <<< "$steps") steps); run-tests.sh: every target, then ctest"
fi
exit "$status"
