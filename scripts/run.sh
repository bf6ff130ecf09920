#!/usr/bin/env bash
# Prepares a run folder (settings and language files live in the working
# folder) and starts the tool there. With no CP210x bridge attached, the
# built-in simulated detector is used.
set -euo pipefail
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

sim=()
if ! "$build/cli/lumaro-cli" ports >/dev/null 2>&1; then
  echo "No bridge attached: using the built-in simulated detector."
  sim=(--simulate)
fi

if [ -x "$build/app/lumaro" ]; then
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    echo "No display found: starting the window under xvfb-run."
    exec xvfb-run -a "$build/app/lumaro" "${sim[@]}" "$@"
  fi
  exec "$build/app/lumaro" "${sim[@]}" "$@"
fi
exec "$build/cli/lumaro-cli" "${sim[@]}" read
