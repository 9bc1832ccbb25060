#!/usr/bin/env bash
# What a fresh build costs, which is what CI pays on every run: configures the source tree
# into a build folder of its own with the compiler cache disabled, builds everything the
# README's test command builds (the program, every test and every benchmark) and prints
#   - the build's CPU time (user + sys of ninja and every compiler and linker under it) and
#     its wall time;
#   - where it goes: the share of each kind of step (compile, moc, link), the heaviest
#     targets and translation units, from the step times of .ninja_log (a step's time is
#     its wall time: on a loaded machine every step takes longer, the shares hold);
#   - with --tests, the same for running every test (ctest), as the test command runs them.
# Prints figures; it is not a test.
#   bash bench/build_cost.sh [build-folder] [--jobs N] [--tests] [--top N] [--keep]
#                            [--cores LIST] [-- extra cmake arguments]
# --cores pins the build (and the tests) to those cores with taskset, e.g. --cores 0,1 for
# the two cores of CI. The build folder (default: a temporary one) is removed at the end
# unless --keep is given.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/.." && pwd)
build=
jobs=$(nproc)
tests=
top=15
keep=
cores=
cmake_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --jobs) jobs=$2; shift ;;
    --tests) tests=1 ;;
    --top) top=$2; shift ;;
    --keep) keep=1 ;;
    --cores) cores=$2; shift ;;
    --) shift; cmake_args=("$@"); break ;;
    *) build=$1 ;;
  esac
  shift
done
if [ -z "$build" ]; then
  build=$(mktemp -d)/build
elif [ -e "$build" ]; then
  echo "build_cost: $build exists; give a folder that does not (it is built from scratch)" >&2
  exit 2
fi
mkdir -p "$build"
build=$(cd "$build" && pwd)
cleanup() { [ -n "$keep" ] || rm -rf "$build"; }
trap cleanup EXIT

pin=()
if [ -n "$cores" ]; then pin=(taskset -c "$cores"); fi

export CCACHE_DISABLE=1
unset CMAKE_CXX_COMPILER_LAUNCHER
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "${cmake_args[@]}" >/dev/null

# user+sys of a command and its children, and its wall time, from GNU time's format.
timed() {
  local out=$1; shift
  /usr/bin/time -f '%U %S %e' -o "$out" "$@"
}

echo "== build ($(nproc) cores here, -j $jobs${cores:+, pinned to cores $cores})"
timed "$build/.cost-build" "${pin[@]}" ninja -C "$build" -j "$jobs" >"$build/.build-log" 2>&1 || {
  tail -n 40 "$build/.build-log"; exit 1; }
read -r bu bs bw <"$build/.cost-build"
printf 'build: %.0f s CPU (user %.0f + sys %.0f), %.0f s wall, %d steps, %d warnings\n' \
  "$(echo "$bu + $bs" | bc)" "$bu" "$bs" "$bw" \
  "$(awk 'NR>1' "$build/.ninja_log" | wc -l)" "$(grep -c 'warning:' "$build/.build-log" || true)"

# .ninja_log: start end mtime output hash (milliseconds). Every step is one single-threaded
# compiler, moc or linker, so on a quiet machine a step's time is close to its CPU time.
awk -v top="$top" '
  NR == 1 { next }
  {
    ms = $2 - $1; out = $4; total += ms
    kind = "other"
    if (out ~ /mocs_compilation\.cpp\.o$/) kind = "moc-compile"
    else if (out ~ /\.o$/) kind = "compile"
    else if (out ~ /_autogen\/timestamp$/ || out ~ /_autogen/) kind = "moc/rcc"
    else if (out ~ /\.a$/) kind = "archive"
    else if (out !~ /\// || out ~ /(tests|bench|src)\/[^\/]+$/) kind = "link"
    bykind[kind] += ms
    target = out
    if (match(out, /CMakeFiles\/[^\/]+\.dir/)) target = substr(out, RSTART + 11, RLENGTH - 15)
    else if (kind == "link") { n = split(out, p, "/"); target = p[n] }
    else if (match(out, /[^\/]+_autogen/)) target = substr(out, RSTART, RLENGTH - 8)
    bytarget[target] += ms
    if (kind == "compile" || kind == "moc-compile") units[out] = ms
  }
  END {
    n = 0; for (u in units) n++
    printf "steps: sum of their times %.0f s, %d translation units\n", total / 1000, n
    for (k in bykind) printf "  %-12s %7.0f s %5.1f %%\n", k, bykind[k] / 1000, 100 * bykind[k] / total | "sort -k2 -nr"
    close("sort -k2 -nr")
    print "targets, heaviest first (all their steps):"
    for (t in bytarget) printf "  %-34s %7.1f s %5.1f %%\n", t, bytarget[t] / 1000, 100 * bytarget[t] / total | "sort -k2 -nr | head -n " top
    close("sort -k2 -nr | head -n " top)
    print "translation units, heaviest first:"
    for (u in units) printf "  %-78s %6.1f s\n", u, units[u] / 1000 | "sort -k2 -nr | head -n " top
    close("sort -k2 -nr | head -n " top)
  }' "$build/.ninja_log"

if [ -n "$tests" ]; then
  echo "== tests (ctest -j $jobs)"
  timed "$build/.cost-tests" "${pin[@]}" ctest --test-dir "$build" -j "$jobs" --timeout 600 \
    >"$build/.test-log" 2>&1 || true
  read -r tu ts tw <"$build/.cost-tests"
  printf 'tests: %.0f s CPU (user %.0f + sys %.0f), %.0f s wall; %s\n' \
    "$(echo "$tu + $ts" | bc)" "$tu" "$ts" "$tw" \
    "$(grep -E 'tests passed|tests failed' "$build/.test-log" | tail -n 1)"
fi
