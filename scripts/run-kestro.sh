#!/usr/bin/env bash
# Installs what is missing, builds Kestro and starts it. Only the host and what it loads (App and
# the plug-ins) are built, optimised, with the app preset: no tests, no benchmarks.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
scripts/install-deps.sh
# The licences page reads what kestro_licences gathers from the linked binaries.
scripts/build.sh app Kestro kestro_licences
export KESTRO_LAN_DISCOVERY="${KESTRO_LAN_DISCOVERY:-off}"
exec build/app/bin/Kestro "$@"
