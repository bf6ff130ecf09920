#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the window need.
# Idempotent: only packages that are missing are installed; uses sudo when not root.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-serialport-dev qt6-charts-dev libqt6opengl6-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth
  util-linux mount  # unshare and mount: the tests' small full disks
  # The instrument history: Qt's SQLite and PostgreSQL drivers, and the
  # PostgreSQL server that the history's tests start in a temporary folder.
  libqt6sql6-sqlite libqt6sql6-psql postgresql
  clang libclang-rt-14-dev llvm  # the fuzz targets: make fuzz, make fuzz-smoke
)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
