# Sourced by the build and test scripts: `phase NAME command…` runs one step and prints its wall
# time and the CPU time of everything it ran, so a CI log shows where the minutes go.
phase_times_file="$(mktemp)"
trap 'rm -f "$phase_times_file"' EXIT

phase_cpu_seconds() {
  # The children's user and system time from bash's `times`, read in this shell (a command
  # substitution would be a subshell with children of its own).
  times >"$phase_times_file"
  sed -n 2p "$phase_times_file" | awk '{
    total = 0
    for (i = 1; i <= 2; i++) { split($i, p, "m"); sub("s", "", p[2]); total += p[1] * 60 + p[2] }
    printf "%.1f\n", total }'
}

phase() {
  local name="$1"; shift
  local wall0 cpu0 wall1 cpu1 status=0
  wall0="$(date +%s.%N)"
  phase_cpu_seconds >"$phase_times_file.0"
  "$@" || status=$?
  wall1="$(date +%s.%N)"
  phase_cpu_seconds >"$phase_times_file.1"
  cpu0="$(cat "$phase_times_file.0")"; cpu1="$(cat "$phase_times_file.1")"
  rm -f "$phase_times_file.0" "$phase_times_file.1"
  awk -v n="$name" -v w0="$wall0" -v w1="$wall1" -v c0="$cpu0" -v c1="$cpu1" -v s="$status" \
    'BEGIN { printf "phase %-9s wall %7.1f s  cpu %8.1f s%s\n", n, w1 - w0, c1 - c0, (s ? "  (failed)" : "") }' >&2
  return "$status"
}
