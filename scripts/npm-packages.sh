#!/usr/bin/env bash
# Installs the npm packages of each folder given (web, stub-server) from its
# committed lock file, when they are missing or older than it; otherwise does
# nothing. Called by scripts/setup.sh and by the shell's build before it makes
# the web export.
set -euo pipefail
cd "$(dirname "$0")/.."
for dir in "$@"; do
  [[ -f "$dir/package-lock.json" ]] || continue
  if [[ ! -f "$dir/node_modules/.package-lock.json" || "$dir/package-lock.json" -nt "$dir/node_modules/.package-lock.json" ]]; then
    echo "setup: npm ci in $dir"
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
  fi
done
