#!/usr/bin/env bash
# scripts/install-deps.sh on a machine that lacks a package while another apt holds the
# package lists' lock: "update" is tried again until the lock is free, a failure of
# another kind ends the script at once, and apt run through sudo still gets the
# non-interactive front end. apt-get, sudo, id, sleep and dpkg-query are stand-ins that
# log their calls; nothing is installed and nothing waits.
#   bash InstallDepsWaitsForAnotherApt.sh <source-dir>
set -euo pipefail
root=$1
shims=$(mktemp -d)
trap 'rm -rf "$shims"' EXIT

# One package is missing; the others are there.
cat > "$shims/dpkg-query" <<'SH'
#!/bin/sh
for last; do :; done
[ "$last" = xdotool ] && exit 1
echo 'install ok installed'
SH
# Not root, so the script goes through sudo; sudo keeps nothing of the environment.
printf '#!/bin/sh\necho 1000\n' > "$shims/id"
printf '#!/bin/sh\necho "sudo $*" >> "$SHIMS/calls"\nexec env -i PATH="$PATH" SHIMS="$SHIMS" "$@"\n' > "$shims/sudo"
printf '#!/bin/sh\necho "sleep $*" >> "$SHIMS/calls"\n' > "$shims/sleep"
# "update" fails on the lists' lock as often as $SHIMS/locked says, then with $SHIMS/fail
# if that exists, else succeeds.
cat > "$shims/apt-get" <<'SH'
#!/bin/sh
echo "apt-get DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-} $*" >> "$SHIMS/calls"
case " $* " in
  *" update "*)
    n=$(cat "$SHIMS/locked")
    if [ "$n" -gt 0 ]; then
      echo $((n - 1)) > "$SHIMS/locked"
      echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (apt-get)" >&2
      exit 100
    fi
    if [ -e "$SHIMS/fail" ]; then
      echo "E: The repository 'http://deb.debian.org/debian bookworm Release' is not signed." >&2
      exit 100
    fi ;;
esac
exit 0
SH
chmod +x "$shims"/*

run() {
  : > "$shims/calls"
  PATH="$shims:$PATH" SHIMS="$shims" bash "$root/scripts/install-deps.sh" > "$shims/out" 2>&1
}
fail() {
  echo "$1"
  echo "--- calls"; cat "$shims/calls"
  echo "--- output"; cat "$shims/out"
  exit 1
}

# Locked twice, then free: three updates, two waits, one install of the missing package.
echo 2 > "$shims/locked"
run || fail "install-deps.sh failed although the lock came free"
[ "$(grep -c '^apt-get .* update ' "$shims/calls")" -eq 3 ] || fail "expected three tries of update"
[ "$(grep -c '^sleep ' "$shims/calls")" -eq 2 ] || fail "expected two waits"
grep -q 'install .*xdotool' "$shims/calls" || fail "the missing package was not installed"
if grep '^apt-get' "$shims/calls" | grep -qv 'DEBIAN_FRONTEND=noninteractive'; then
  fail "apt-get run through sudo lost DEBIAN_FRONTEND"
fi

# Another failure: no wait, no install, a failed script.
echo 0 > "$shims/locked"
touch "$shims/fail"
if run; then fail "install-deps.sh succeeded although update failed"; fi
[ "$(grep -c '^apt-get .* update ' "$shims/calls")" -eq 1 ] || fail "update was tried again after a failure that is no lock"
if grep -q -e '^sleep ' -e '^apt-get .* install ' "$shims/calls"; then fail "waited or installed after a failed update"; fi
echo "install-deps.sh waits for another apt's lock and for nothing else"
