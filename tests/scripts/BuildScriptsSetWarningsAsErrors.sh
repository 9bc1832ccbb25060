#!/usr/bin/env bash
# The README's commands and warnings: the plain build (scripts/build.sh) takes a new
# compiler's new warning as a warning, the test command (scripts/run-tests.sh, which CI
# runs) fails on it. First the option itself, on a configured tree (the real cmake); then
# the scripts, with cmake and ctest as stand-ins that only log their arguments.
#   bash BuildScriptsSetWarningsAsErrors.sh <source-dir>
set -euo pipefail
root=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

cmake -S "$root" -B "$work/tree" -G Ninja -DKESTAVON_BUILD_TESTS=OFF -DKESTAVON_BUILD_BENCH=OFF >/dev/null
if grep -q -- '-Werror' "$work/tree/compile_commands.json"; then
  echo "a build configured without options treats warnings as errors"
  status=1
fi
cmake "$work/tree" -DKESTAVON_WERROR=ON >/dev/null
if ! grep -q -- '-Werror' "$work/tree/compile_commands.json"; then
  echo "KESTAVON_WERROR=ON does not treat warnings as errors"
  status=1
fi

mkdir "$work/shims"
for tool in cmake ctest; do
  printf '#!/bin/sh\necho "%s $*" >> "%s/calls"\n' "$tool" "$work" > "$work/shims/$tool"
  chmod +x "$work/shims/$tool"
done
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
  echo "build.sh: warnings stay warnings; run-tests.sh: warnings are errors"
fi
exit "$status"
