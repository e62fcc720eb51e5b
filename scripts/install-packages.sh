#!/usr/bin/env bash
# Installs those of the given Debian packages that are missing; nothing when all are there.
#   scripts/install-packages.sh package...
set -euo pipefail
here="$(dirname "$0")"

missing=()
for p in "$@"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -ne 0 ] && ! command -v sudo >/dev/null; then
  echo "Run as root, or install: ${missing[*]}" >&2
  exit 1
fi
"$here/as-root.sh" apt-get update -qq
"$here/as-root.sh" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
