#!/usr/bin/env bash
# scripts/install-deps.sh on a machine that has every package it names (as after the
# README's test command has run it once): it asks apt for nothing, so it needs neither the
# package registry nor apt's lock. apt-get, apt and sudo are stand-ins here that only log
# their calls; dpkg-query is the real one.
#   bash InstallDepsIsQuietWhenAllIsThere.sh <source-dir>
set -euo pipefail
root=$1
shims=$(mktemp -d)
trap 'rm -rf "$shims"' EXIT
for tool in apt-get apt sudo; do
  printf '#!/bin/sh\necho "%s $*" >> "%s/calls"\n' "$tool" "$shims" > "$shims/$tool"
  chmod +x "$shims/$tool"
done
for run in 1 2; do
  if ! PATH="$shims:$PATH" bash "$root/scripts/install-deps.sh" > "$shims/out" 2>&1; then
    echo "install-deps.sh failed (run $run):"
    cat "$shims/out"
    exit 1
  fi
done
if [ -s "$shims/calls" ]; then
  echo "install-deps.sh asked apt although every package is installed:"
  cat "$shims/calls"
  cat "$shims/out"
  exit 1
fi
echo "install-deps.sh asked apt for nothing"
