#!/usr/bin/env bash
# Prepares a run folder (settings and language files live in the working
# folder) and starts the window there. With no CP210x bridge attached, the
# built-in simulated detector is used.
#   run.sh BUILD_DIR RUN_DIR [OPTIONS...]  options are passed on to the window
#   run.sh --check-display                 exit 1 with one line when no window can be shown
# XVFB=1 starts the window under Xvfb when there is no display.
set -euo pipefail

has_display() { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ] || [ "${XVFB:-}" = 1 ]; }

if [ "${1:-}" = --check-display ]; then
  if ! has_display; then
    echo "No display: start the window under Xvfb with make run XVFB=1, or for a picture build it (make build) and run QT_QPA_PLATFORM=offscreen build/app/lumaro --simulate --screenshot window.png." >&2
    exit 1
  fi
  exit 0
fi

build=${1:-build}
rundir=${2:-run}
# What follows the two folders is passed on to the window.
shift $(( $# < 2 ? $# : 2 ))
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$top" && cd "$build" && pwd)
case $rundir in
  /*) ;;
  *) rundir=$top/$rundir ;;
esac
mkdir -p "$rundir/Language"
# A shipped language file replaces an older copy (one from before an update);
# a copy changed in the run folder since is kept.
cp -u "$top"/lang/Language/*.INI "$rundir/Language/" 2>/dev/null || true
cd "$rundir"

# A CP210x bridge (Silicon Labs, vendor 10c4) behind a serial node, as the
# window's bridge search looks for (LUMARO_SYSFS: another sysfs, for tests).
bridge_attached() {
  local vendor
  for vendor in "${LUMARO_SYSFS:-/sys}"/class/tty/*/device/../../idVendor; do
    [ "$(cat "$vendor" 2>/dev/null)" = 10c4 ] && return 0
  done
  return 1
}
sim=()
chosen=no
for a in "$@"; do
  case $a in --port|--port=*|--simulate) chosen=yes ;; esac
done
if [ $chosen = no ] && ! bridge_attached; then
  echo "No bridge attached: using the built-in simulated detector."
  sim=(--simulate)
fi

has_display || { "$0" --check-display; exit 1; }
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  command -v xvfb-run >/dev/null || { echo "xvfb-run is missing (Debian package xvfb)." >&2; exit 1; }
  echo "No display: starting the window under Xvfb (XVFB=1)."
  exec xvfb-run -a "$build/app/lumaro" "${sim[@]}" "$@"
fi
exec "$build/app/lumaro" "${sim[@]}" "$@"
