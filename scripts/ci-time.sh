#!/usr/bin/env bash
# Times CI as a small CI machine would run it: a clean clone of a revision (default HEAD), two
# cores (taskset -c 0,1) and an empty compiler cache. Usage: scripts/ci-time.sh [revision]
# The log ends with the phase table that .ci/run prints.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
rev="${1:-HEAD}"
work="$(mktemp -d /tmp/kestro-ci-time.XXXXXX)"
git clone -q "$repo" "$work/kestro"
git -C "$work/kestro" checkout -q "$rev"
export CCACHE_DIR="$work/ccache"
log="$work/ci.log"
echo "ci-time: $(git -C "$work/kestro" rev-parse --short HEAD) on cores 0,1, log in $log" >&2
start="$(date +%s)"
status=0
taskset -c 0,1 bash "$work/kestro/.ci/run" >"$log" 2>&1 || status=$?
echo "ci-time: exit $status after $(( $(date +%s) - start )) s" >&2
grep '^phase ' "$log" >&2 || true
exit "$status"
