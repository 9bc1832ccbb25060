#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Kestavon needs.
# Does nothing when they are all there already. Name real packages only: dpkg never
# reports a virtual one (one that another package provides) as installed.
set -euo pipefail

PACKAGES=(
  # build
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-svg-dev zlib1g-dev
  libx11-dev libx11-xcb-dev libxi-dev libxtst-dev libxcb-xinput-dev libxcb-xtest0-dev
  libxcb-damage0-dev libxcb-xfixes0-dev libxcb-shm0-dev
  libgtest-dev libgmock-dev
  # run
  zsh xdg-utils file adwaita-icon-theme fonts-wqy-microhei qt6-qpa-plugins qt6-translations-l10n
  # the user manual's videos: read (WebM) by libwebm and decoded (VP9) by libvpx
  libvpx-dev libwebm-dev
  # tests against a real X server
  xvfb xserver-xephyr xauth xdotool openbox trayer xcompmgr xclip xterm dbus-x11 x11-utils
  x11-xserver-utils imagemagick libxcb-res0-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
# Through env, so that sudo (which resets the environment) keeps both settings.
apt_get() {
  $SUDO env LC_ALL=C DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 "$@"
}

echo "Installing: ${missing[*]}"
# Another apt at work (a fresh machine's first updates) holds a lock. DPkg::Lock::Timeout
# waits for dpkg's, but "update" fails at once on the package lists' own lock: try it
# again while a lock is what stops it, for at most ten minutes.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
for try in $(seq 60); do
  if apt_get update -qq 2> "$log"; then
    break
  fi
  cat "$log" >&2
  if ! grep -q 'Could not get lock' "$log" || [ "$try" -eq 60 ]; then
    echo "apt-get update failed" >&2
    exit 1
  fi
  echo "Another apt holds its lock; trying again in 10 s" >&2
  sleep 10
done
cat "$log" >&2
apt_get install -y -qq --no-install-recommends "${missing[@]}"
