#!/usr/bin/env bash
# Configures and builds one preset (default: dev). Usage: scripts/build.sh [preset]
# Compiling and linking run as two steps so that each prints its own time.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source scripts/phase.sh
preset="${1:-dev}"
jobs="$(nproc)"
phase configure cmake --preset "$preset" >/dev/null
mapfile -t objects < <(ninja -C "build/$preset" -t targets all | awk -F: '$1 ~ /\.o$/ { print $1 }')
phase compile ninja -C "build/$preset" -j "$jobs" "${objects[@]}"
phase link cmake --build --preset "$preset" -j "$jobs"
