#!/usr/bin/env bash
# Installs what is missing, builds Kestro and starts it.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
scripts/install-deps.sh
scripts/build.sh dev
export KESTRO_LAN_DISCOVERY="${KESTRO_LAN_DISCOVERY:-off}"
exec build/dev/bin/Kestro "$@"
