#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite under Xvfb. The
# default preset is ci, the one CI builds: a test run costs here what it costs there.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source scripts/phase.sh
preset="${KESTRO_PRESET:-ci}"
phase install scripts/install-deps.sh
scripts/build.sh "$preset"
export KESTRO_LAN_DISCOVERY=off
cores="$(nproc)"
# Tests wait on servers and engines as much as they compute, so CTest runs twice as many as there
# are cores; the heavy ones share one "cpu" slot per core.
resources="$PWD/build/$preset/test-resources.json"
printf '{"version":{"major":1,"minor":0},"local":[{"cpu":[%s]}]}\n' \
  "$(seq -s, 0 $((cores - 1)) | sed 's/[0-9]*/{"id":"&","slots":1}/g')" >"$resources"
# One X server for the whole run; tests that open windows share it. Under full load a process
# can fail to reach that server at start: a folder that fails runs once more, and only a folder
# that fails twice fails the run (CTest's output keeps the first failure).
phase tests xvfb-run -a -s "-screen 0 1920x1080x24" \
  ctest --test-dir "build/$preset" --output-on-failure -j "$((cores * 2))" --timeout 300 \
  --resource-spec-file "$resources" --repeat until-pass:2
