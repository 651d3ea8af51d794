#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite under Xvfb.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source scripts/phase.sh
preset="${KESTRO_PRESET:-dev}"
phase install scripts/install-deps.sh
scripts/build.sh "$preset"
export KESTRO_LAN_DISCOVERY=off
jobs="$(nproc)"
# One X server for the whole run; tests that open windows share it.
phase tests xvfb-run -a -s "-screen 0 1920x1080x24" \
  ctest --test-dir "build/$preset" --output-on-failure -j "$jobs" --timeout 300
