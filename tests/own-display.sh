#!/usr/bin/env bash
# Runs a test command on an X server of its own, so that its windows keep the keyboard focus and
# stay active while other tests' windows come and go on the shared server.
set -uo pipefail
number_file="$(mktemp)"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$number_file" 2>/dev/null &
server=$!
for _ in $(seq 1 100); do
  [ -s "$number_file" ] && break
  sleep 0.05
done
if [ ! -s "$number_file" ]; then
  echo "own-display: Xvfb did not start" >&2
  kill "$server" 2>/dev/null
  exit 1
fi
export DISPLAY=":$(head -n1 "$number_file")"
rm -f "$number_file"
"$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit "$status"
