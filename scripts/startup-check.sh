#!/usr/bin/env bash
# Start-up against a bare Qt Quick window, in about a minute: builds the bench preset's
# startup_bench and startup_yardstick (and Kestro with them) and prints the medians of three
# launch pairs: wall and CPU time to the first frame, and resident memory 10 s after it, each as
# Kestro / yardstick; then the first M3U parse in a fresh process against a warm one. The load
# average is printed before and after, since every figure is read beside it.
# Usage: scripts/startup-check.sh [pairs]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
pairs="${1:-3}"
scripts/build.sh bench startup_bench startup_yardstick m3u8_parser_bench >&2
export KESTRO_LAN_DISCOVERY=off
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/bin/startup_bench --pairs="$pairs" \
  --benchmark_counters_tabular=true | sed -n '/^pairs:/,$p'
build/bench/bin/m3u8_parser_bench --benchmark_filter=BM_ColdParse 2>/dev/null |
  grep '^first parse'
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
