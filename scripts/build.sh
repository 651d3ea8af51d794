#!/usr/bin/env bash
# Configures and builds one preset (default: dev), or only the given targets of it.
# Usage: scripts/build.sh [preset [target…]]
# Compiling and linking run as two steps so that each prints its own time.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source scripts/phase.sh
preset="${1:-dev}"
shift $(( $# > 0 ? 1 : 0 ))
targets=("$@")
jobs="$(nproc)"
phase configure cmake --preset "$preset" >/dev/null
# The objects the targets need (ninja lists every input of a target, its libraries' included).
if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t objects < <(ninja -C "build/$preset" -t targets all | awk -F: '$1 ~ /\.o$/ { print $1 }')
else
  mapfile -t objects < <(ninja -C "build/$preset" -t inputs "${targets[@]}" | grep '\.o$')
fi
phase compile ninja -C "build/$preset" -j "$jobs" "${objects[@]}"
phase link cmake --build --preset "$preset" -j "$jobs" ${targets[@]+--target "${targets[@]}"}
