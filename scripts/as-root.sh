#!/usr/bin/env bash
# Runs a command as root: as it is when this is root already, through sudo otherwise.
#   scripts/as-root.sh command [argument...]
set -euo pipefail
if [ "$(id -u)" -eq 0 ]; then
  exec "$@"
fi
command -v sudo >/dev/null || { echo "as-root.sh: run as root, or with sudo at hand: $*" >&2; exit 1; }
exec sudo "$@"
