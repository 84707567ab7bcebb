#!/usr/bin/env bash
# Installs the npm packages of each folder given (web, stub-server) from its
# committed lock file, when they are missing or older than it; otherwise does
# nothing. Called by scripts/setup.sh and by the shell's build before it makes
# the web export.
set -euo pipefail
cd "$(dirname "$0")/.."
stale() {
  [[ ! -f "$1/node_modules/.package-lock.json" || "$1/package-lock.json" -nt "$1/node_modules/.package-lock.json" ]]
}
for dir in "$@"; do
  [[ -f "$dir/package-lock.json" ]] || continue
  stale "$dir" || continue
  # One install of a folder at a time (the build may ask beside a running
  # one); whoever waited looks again, as the packages may be in step by then.
  (
    flock 9
    if stale "$dir"; then
      echo "setup: npm ci in $dir"
      cd "$dir" && npm ci --no-audit --no-fund --loglevel=error
    fi
  ) 9>"$dir/.npm-packages.lock"
done
