#!/usr/bin/env bash
# Times CI as a small CI machine would run it: a clean clone of a revision (default HEAD), two
# cores (taskset -c 0,1) and an empty compiler cache. The log ends with the phase table that
# .ci/run prints.
# With a preset, times only a clean build of that preset (of the given targets, else of all),
# through the clone's own scripts/build.sh, so that two builds can be compared one after the
# other on one machine:
#   scripts/ci-time.sh HEAD app Kestro kestro_licences   # what scripts/run-kestro.sh builds
#   scripts/ci-time.sh <older> dev         # a dev build of everything at an older revision
# KESTRO_CI_CORES picks other cores (default 0,1), e.g. to time two builds beside a CI run.
# Usage: scripts/ci-time.sh [revision [preset [target…]]]
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
rev="${1:-HEAD}"
shift $(( $# > 0 ? 1 : 0 ))
build=("$@")
cores="${KESTRO_CI_CORES:-0,1}"
work="$(mktemp -d /tmp/kestro-ci-time.XXXXXX)"
git clone -q "$repo" "$work/kestro"
git -C "$work/kestro" checkout -q "$rev"
export CCACHE_DIR="$work/ccache"
log="$work/ci.log"
if [ ${#build[@]} -eq 0 ]; then
  what=(bash "$work/kestro/.ci/run")
else
  what=(bash "$work/kestro/scripts/build.sh" "${build[@]}")
fi
echo "ci-time: $(git -C "$work/kestro" rev-parse --short HEAD) ${build[*]:-CI} on cores $cores, log in $log" >&2
start="$(date +%s)"
status=0
taskset -c "$cores" "${what[@]}" >"$log" 2>&1 || status=$?
echo "ci-time: exit $status after $(( $(date +%s) - start )) s" >&2
grep '^phase ' "$log" >&2 || true
exit "$status"
