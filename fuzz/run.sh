#!/usr/bin/env bash
# Builds the libFuzzer targets with the "fuzz" preset and runs each for a bounded time from its
# seeds (and its dictionary under fuzz/dict/, when there is one). A crash, a sanitizer report or
# an input that runs longer than 10 s fails the run, which names the input kept.
# Each target has its own time in seconds below, chosen so that the build from a cold compiler
# cache and all runs fit CI's fuzz budget of about 2 minutes on two cores; KESTRO_FUZZ_SECONDS
# sets one time for every target instead. libFuzzer's own output goes to
# build/fuzz/<target>.log and is shown only when a target fails. The seed is fixed
# (KESTRO_FUZZ_SEED, default 1) so that a run can be repeated: CI tries the same inputs each time,
# and a failure found once is found again.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
targets=(
  filename_parser:5
  sidecar_matching:5
  playlist:7
  m3u8_type_detector:6
  propfind:7
  font_tables:5
  source_config:5
  secret_envelope:5
  media_server_address:3
  media_server_json:4
  xmltv_reader:5
  remote_flags_document:3
  update_channels_document:3
  update_manifest:3
  crash_traces:4
)
out=build/fuzz
mkdir -p "$out/artifacts"
if ! { cmake --preset fuzz && cmake --build --preset fuzz -j "$(nproc)"; } >"$out/build.log" 2>&1; then
  tail -n 60 "$out/build.log"
  echo "fuzz: the fuzz targets did not build" >&2
  exit 1
fi
# One target a core at a time; each keeps its own time, log and verdict, and the verdicts are
# read in the list's order.
fuzz_one() {
  local target="$1" seconds="$2" seed="${KESTRO_FUZZ_SEED:-1}"
  # New inputs go to the build folder's corpus; the seeds in the tree stay as they are.
  mkdir -p "$out/corpus/$target"
  local dict=()
  [[ -f "fuzz/dict/$target.dict" ]] && dict=(-dict="fuzz/dict/$target.dict")
  "$out/bin/${target}_fuzz" -max_total_time="$seconds" -seed="$seed" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$out/artifacts/${target}-" "${dict[@]}" \
    "$out/corpus/$target" "fuzz/seeds/$target" >"$out/$target.log" 2>&1
}
parallel="$(nproc)"
for entry in "${targets[@]}"; do
  while (( $(jobs -rp | wc -l) >= parallel )); do
    wait -n || true
  done
  target="${entry%%:*}"
  seconds="${KESTRO_FUZZ_SECONDS:-${entry##*:}}"
  rm -f "$out/$target.status"
  ( status=0; fuzz_one "$target" "$seconds" || status=$?; echo "$status" >"$out/$target.status" ) &
done
wait
for entry in "${targets[@]}"; do
  target="${entry%%:*}"
  seconds="${KESTRO_FUZZ_SECONDS:-${entry##*:}}"
  log="$out/$target.log"
  if [[ "$(cat "$out/$target.status" 2>/dev/null)" != 0 ]]; then
    tail -n 60 "$log"
    kept="$(sed -n 's/.*Test unit written to //p' "$log" | tail -n 1)"
    echo "fuzz: ${target} failed; the input is kept in ${kept:-$out/artifacts}" >&2
    echo "fuzz: replay it with $out/bin/${target}_fuzz ${kept:-<input>}" >&2
    exit 1
  fi
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")"
  echo "fuzz: ${target}: ${runs:-?} inputs in ${seconds} s, no crash and no hang"
done
