#!/usr/bin/env bash
# Installs what is missing, builds the program into build/ (the "linux" preset) and starts it.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
cmake --preset linux >/dev/null
cmake --build --preset linux --target lg-remote
exec build/bin/lg-remote
