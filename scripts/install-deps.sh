#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the window need.
#   install-deps.sh        everything: the programs, the tests, the package and
#                          the Windows check
#   install-deps.sh --run  only what building and starting the window needs
# Idempotent: only packages that are missing are installed; uses sudo when not root.
set -euo pipefail
run_packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-serialport-dev qt6-charts-dev qt6-svg-dev libqt6opengl6-dev
  qt6-translations-l10n
  xvfb xauth
  # The instrument history: Qt's SQLite and PostgreSQL drivers.
  libqt6sql6-sqlite libqt6sql6-psql
  # The calibration certificate: SVG logos (qt6-svg-dev above) and a font.
  fonts-dejavu-core
)
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-private-dev  # the screen-reader tests switch Qt's accessibility on
  util-linux mount  # unshare and mount: the tests' small full disks (and the fresh root's)
  groff-base bash zsh  # the tests render lumaro-cli's manual page and load its completions
  postgresql        # the server that the history's tests start in a temporary folder
  poppler-utils     # pdftotext and pdftoppm: the certificate's tests read it back
  # the package and its checks
  dpkg-dev file lintian desktop-file-utils appstream man-db debootstrap
  # make check-windows
  g++-mingw-w64-x86-64-posix
  # the fuzz targets: make fuzz, make fuzz-smoke
  clang libclang-rt-14-dev llvm
)
packages=("${run_packages[@]}")
if [ "${1:-}" != "--run" ]; then
  packages+=("${test_packages[@]}")
fi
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
