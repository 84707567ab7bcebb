#!/bin/bash
# The real key store through the command harness, on a private session bus
# with a private gnome-keyring; every folder (home, data, state, runtime) is a
# scratch folder, so the user's own keyring and files are never touched.
#   secret_service_e2e.sh VANTREL_INVOKE
set -euo pipefail
invoke=$1
for tool in dbus-run-session gnome-keyring-daemon gdbus; do command -v "$tool" >/dev/null || exit 77; done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# run_session NAME SCRIPT: SCRIPT runs on a fresh bus with a fresh, unlocked
# login keyring of its own (NAME picks the keyring's folder).
run_session() {
  local name=$1 script=$2
  mkdir -p "$scratch/$name/home" "$scratch/$name/runtime" "$scratch/$name/keyring"
  chmod 700 "$scratch/$name/runtime"
  HOME="$scratch/$name/home" XDG_RUNTIME_DIR="$scratch/$name/runtime" \
    XDG_DATA_HOME="$scratch/$name/keyring" XDG_STATE_HOME="$scratch/state-$name" \
    INVOKE="$invoke" DATA="$scratch/data" \
    dbus-run-session -- bash -euo pipefail -c '
      echo -n test-password | gnome-keyring-daemon --unlock --components=secrets >/dev/null
      for _ in $(seq 50); do
        alias=$(gdbus call --session --dest org.freedesktop.secrets \
          --object-path /org/freedesktop/secrets \
          --method org.freedesktop.Secret.Service.ReadAlias default 2>/dev/null || true)
        [[ $alias == *collection/login* ]] && break
        sleep 0.1
      done
      lock_keyring() {
        gdbus call --session --dest org.freedesktop.secrets \
          --object-path /org/freedesktop/secrets \
          --method org.freedesktop.Secret.Service.Lock \
          "[\"/org/freedesktop/secrets/collection/login\"]" >/dev/null
      }
      # The harness keeps the data folder apart from the keyring folder.
      invoke() { XDG_DATA_HOME="$DATA" "$INVOKE" "$@"; }
      '"$script" 2>&1 | grep -v "^dbus-daemon" || true
}

fail() { echo "FAIL: $*"; exit 1; }

# 1. The key goes into the keyring; no key file is made.
out=$(run_session first '
  invoke save_native_tokens "{\"payload\":\"tok-1\"}"
  invoke load_native_tokens
  [[ -e $XDG_STATE_HOME/Tovani/data-protection.key ]] && echo "KEY FILE MADE"
  [[ -e $XDG_STATE_HOME/Tovani/data-protection.in-keyring ]] && echo "MARKED"
  # Locked keyring: no prompt, no second key, a plain failure.
  lock_keyring
  invoke load_native_tokens || true
  [[ -e $XDG_STATE_HOME/Tovani/data-protection.key ]] && echo "KEY FILE MADE WHILE LOCKED"
  true
')
echo "$out"
[[ $out == *'"tok-1"'* ]] || fail "tokens did not round-trip through the keyring key"
[[ $out == *MARKED* ]] || fail "the keyring key was not noted"
[[ $out != *"KEY FILE MADE"* ]] || fail "a key file was made although the keyring took the key"
[[ $out == *"Windows DPAPI could not decrypt the shop database"* ]] ||
  fail "a locked keyring did not refuse quietly"

# 2. Another user's keyring (another key) cannot read the file.
out=$(run_session second '
  invoke load_native_tokens || true
')
echo "$out"
[[ $out == *"Windows DPAPI could not decrypt the shop database"* ]] ||
  fail "a file protected under another key was readable"
echo PASS
