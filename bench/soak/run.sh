#!/usr/bin/env bash
# Runs every soak program in its full or its short form and prints their
# figures, one a line with its target, then the time taken. Exits 1 when a
# figure missed its target or a program failed.
#   bench/soak/run.sh BUILD_DIR full|short [JOBS]
set -uo pipefail
build=${1:?build folder}
form=${2:?full or short}
jobs=${3:-6}
case "$form" in
  full|short) ;;
  *) echo "run.sh: the form is full or short, not $form" >&2; exit 2 ;;
esac
bench="$build/bench"
status=0
start=$(date +%s)
echo "soak ($form) on $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
for program in soak-link soak-calibration soak-kills; do
  if [ ! -x "$bench/$program" ]; then
    echo "run.sh: $bench/$program is missing; build first" >&2
    exit 2
  fi
  t0=$(date +%s)
  if [ "$program" = soak-kills ]; then
    "$bench/$program" "--$form" || status=1
  else
    "$bench/$program" "--$form" --jobs "$jobs" || status=1
  fi
  echo "# $program: $(( $(date +%s) - t0 )) s"
done
echo "soak ($form): $(( $(date +%s) - start )) s, $([ $status = 0 ] && echo 'every figure at its target' || echo 'A FIGURE MISSED ITS TARGET')"
exit $status
