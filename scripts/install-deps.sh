#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Kestavon needs.
# Does nothing when they are all there already. Name real packages only: dpkg never
# reports a virtual one (one that another package provides) as installed.
set -euo pipefail

PACKAGES=(
  # build
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-svg-dev
  libx11-dev libx11-xcb-dev libxi-dev libxtst-dev libxcb-xinput-dev libxcb-xtest0-dev
  libgtest-dev libgmock-dev
  # run
  zsh xdg-utils file adwaita-icon-theme fonts-wqy-microhei qt6-qpa-plugins qt6-translations-l10n
  # the user manual's videos: read (WebM) by libwebm and decoded (VP9) by libvpx
  libvpx-dev libwebm-dev
  # tests against a real X server
  xvfb xauth xdotool openbox trayer xcompmgr xclip xterm dbus-x11 x11-utils
  x11-xserver-utils imagemagick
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
echo "Installing: ${missing[*]}"
# Another apt at work (a fresh machine's first updates) holds the lock: wait for it.
$SUDO apt-get -o DPkg::Lock::Timeout=600 update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
  --no-install-recommends "${missing[@]}"
