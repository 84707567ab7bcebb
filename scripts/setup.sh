#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks for building, running and
# testing Vantrel: Debian packages and the npm packages of the web app and the
# stub server. Safe to run again: it only installs what is missing or stale.
#
#   scripts/setup.sh [--system | --npm]
#     --system  Debian packages only
#     --npm     npm packages only
set -euo pipefail
cd "$(dirname "$0")/.."

want_system=1
want_npm=1
case "${1:-}" in
  "") ;;
  --system) want_npm=0 ;;
  --npm) want_system=0 ;;
  *)
    echo "usage: $0 [--system | --npm]" >&2
    exit 2
    ;;
esac

APT_PACKAGES=(
  build-essential cmake ninja-build pkg-config clang-format
  libgtk-3-dev libwebkit2gtk-4.1-dev webkit2gtk-driver
  libsodium-dev libsecret-1-dev gnome-keyring libglib2.0-bin libcups2-dev cups cups-daemon cups-client cups-bsd
  libsoup-3.0-dev glib-networking libbrotli-dev libsqlite3-dev nlohmann-json3-dev libgtest-dev libgmock-dev googletest
  xvfb xauth x11-utils dbus dbus-x11 openssl
  nodejs npm chromium-headless-shell
  # Arial's metrics under a free name: receipts drawn on a canvas keep their line breaks.
  fonts-liberation2
)

install_system() {
  local missing=() pkg
  for pkg in "${APT_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
      # Node.js may come from elsewhere than Debian; a working node 20+ and npm will do.
      if [[ "$pkg" == nodejs || "$pkg" == npm ]] && command -v node >/dev/null && command -v npm >/dev/null; then
        continue
      fi
      missing+=("$pkg")
    fi
  done
  if ((${#missing[@]})); then
    echo "setup: installing ${missing[*]}"
    local sudo=""
    [[ $(id -u) -ne 0 ]] && sudo="sudo"
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
  fi
}

# npm packages, from the committed lock files; skipped when already in step.
npm_install() {
  local dir="$1"
  [[ -f "$dir/package-lock.json" ]] || return 0
  if [[ ! -f "$dir/node_modules/.package-lock.json" || "$dir/package-lock.json" -nt "$dir/node_modules/.package-lock.json" ]]; then
    echo "setup: npm ci in $dir"
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
  fi
}
install_npm() {
  # The two installs share npm's cache, which takes concurrent use; side by
  # side they take the time of the larger one.
  npm_install stub-server &
  local stub_install=$!
  npm_install web
  wait "$stub_install"
}

((want_system == 0)) || install_system
((want_npm == 0)) || install_npm
