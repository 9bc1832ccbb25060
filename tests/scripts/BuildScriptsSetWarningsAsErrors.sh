#!/usr/bin/env bash
# The README's commands and warnings: the plain build (scripts/build.sh) takes a new
# compiler's new warning as a warning, the test command (scripts/run-tests.sh, which CI
# runs) fails on it, in the program's code, its tests and its benchmarks alike. First the
# option itself, on a configured tree (the real cmake); then
# the scripts, with cmake and ctest as stand-ins that only log their arguments.
#   bash BuildScriptsSetWarningsAsErrors.sh <source-dir>
set -euo pipefail
root=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

# The compile commands of one folder's code (src, tests or bench) in the configured tree,
# and how many of them treat warnings as errors.
commands() { grep -E '"command": .* -o '"$1"'/' "$work/tree/compile_commands.json" || true; }
count() { grep -c -- "$2" <<< "$(commands "$1")" || true; }
cmake -S "$root" -B "$work/tree" -G Ninja >/dev/null
for folder in src tests bench; do
  if [ "$(count "$folder" ' -Werror')" -ne 0 ]; then
    echo "a build configured without options treats warnings in $folder/ as errors"
    status=1
  fi
done
cmake "$work/tree" -DKESTAVON_WERROR=ON >/dev/null
for folder in src tests bench; do
  all=$(count "$folder" ' -o ')
  strict=$(count "$folder" ' -Werror')
  if [ "$all" -eq 0 ] || [ "$strict" -ne "$all" ]; then
    echo "KESTAVON_WERROR=ON treats warnings as errors in $strict of the $all files of $folder/"
    status=1
  fi
done

source "$(dirname "$0")/StandIns.sh"
stand_ins "$work" cmake ctest
configure_line() { grep -E '^cmake -S ' "$work/calls" || true; }
: > "$work/calls"
PATH="$work/shims:$PATH" bash "$root/scripts/build.sh" >/dev/null
line=$(configure_line)
case "$line" in
  *-DKESTAVON_WERROR=OFF*) ;;
  *) echo "scripts/build.sh does not configure with warnings as warnings: $line"; status=1 ;;
esac
: > "$work/calls"
PATH="$work/shims:$PATH" bash "$root/scripts/run-tests.sh" >/dev/null
line=$(configure_line)
case "$line" in
  *-DKESTAVON_WERROR=ON*) ;;
  *) echo "scripts/run-tests.sh does not configure with warnings as errors: $line"; status=1 ;;
esac
if ! grep -q '^ctest ' "$work/calls"; then
  echo "scripts/run-tests.sh runs no ctest"
  status=1
fi
if [ "$status" -eq 0 ]; then
  echo "build.sh: warnings stay warnings; run-tests.sh: warnings in src/, tests/ and bench/ are errors"
fi
exit "$status"
