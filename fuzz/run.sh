#!/usr/bin/env bash
# Builds the libFuzzer targets with the "fuzz" preset and runs each for a bounded time from its
# seeds. A crash, a sanitizer report or an input that runs longer than 10 s fails the run.
# KESTRO_FUZZ_SECONDS sets the time per target (default 60). libFuzzer's own output goes to
# build/fuzz/<target>.log and is shown only when a target fails.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
seconds="${KESTRO_FUZZ_SECONDS:-60}"
out=build/fuzz
mkdir -p "$out/artifacts"
if ! { cmake --preset fuzz && cmake --build --preset fuzz -j "$(nproc)"; } >"$out/build.log" 2>&1; then
  tail -n 60 "$out/build.log"
  echo "fuzz: the fuzz targets did not build" >&2
  exit 1
fi
for target in filename_parser sidecar_matching; do
  # New inputs go to the build folder's corpus; the seeds in the tree stay as they are.
  mkdir -p "$out/corpus/$target"
  log="$out/$target.log"
  if ! "$out/bin/${target}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$out/artifacts/${target}-" \
      "$out/corpus/$target" "fuzz/seeds/$target" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "fuzz: ${target} failed; the input is kept under $out/artifacts" >&2
    exit 1
  fi
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")"
  echo "fuzz: ${target}: ${runs:-?} inputs in ${seconds} s, no crash and no hang"
done
