#!/bin/bash
# The command harness takes its arguments from a file (@FILE) or standard
# input (-), for snapshots far above the 128 KiB a command-line argument may
# hold. Every folder is a scratch folder; no session bus is reached.
#   invoke_harness_test.sh VANTREL_INVOKE
set -euo pipefail
invoke=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch/home" XDG_DATA_HOME="$scratch/data" XDG_STATE_HOME="$scratch/state"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$scratch/no-bus"

fail() { echo "FAIL: $*" >&2; exit 1; }

# About 400 KiB of Base64.
head -c 300000 /dev/urandom | base64 -w0 >"$scratch/snapshot.b64"
printf '{"orgId":"org1","dataBase64":"%s"}' "$(cat "$scratch/snapshot.b64")" >"$scratch/save.json"
expected="\"$(cat "$scratch/snapshot.b64")\""

"$invoke" save_shop_db "@$scratch/save.json" >/dev/null || fail "save from @FILE"
[[ $("$invoke" load_shop_db '{"orgId":"org1"}') == "$expected" ]] || fail "load after @FILE"

"$invoke" save_native_tokens - <<<'{"payload":"{\"t\":1}"}' >/dev/null || fail "save from -"
[[ $("$invoke" load_native_tokens -  <<<'{}') == '"{\"t\":1}"' ]] || fail "load from -"
"$invoke" clear_native_tokens - <"$scratch/save.json" >/dev/null || fail "- with unused keys"
[[ $("$invoke" load_native_tokens) == null ]] || fail "tokens cleared"

head -c 300000 /dev/urandom | base64 -w0 | sed 's/^/{"orgId":"org1","dataBase64":"/; s/$/"}/' \
  | "$invoke" save_shop_db - >/dev/null || fail "save from -"

set +e
"$invoke" load_shop_db "@$scratch/absent.json" 2>"$scratch/err"; status=$?
set -e
[[ $status == 2 ]] || fail "missing @FILE: exit $status"
grep -q "could not open $scratch/absent.json" "$scratch/err" || fail "missing @FILE notice"
# A plain (unprotected) shop.db of a few bytes is answered as it stands:
# the reply is made in place in a buffer that small strings keep inside
# themselves, and the program must never abort on it.
for plain in '{' '{}' '{ }' '{"a"' '{"a":1}' '{"ab":1}' '{"abc":1}'; do
  mkdir -p "$XDG_DATA_HOME/Tovani/tiny"
  printf '%s' "$plain" >"$XDG_DATA_HOME/Tovani/tiny/shop.db"
  answer=$("$invoke" load_shop_db '{"orgId":"tiny"}') || fail "load of a ${#plain}-byte shop.db"
  [[ $answer == "\"$(printf '%s' "$plain" | base64 -w0)\"" ]] || fail "a ${#plain}-byte shop.db: $answer"
done

echo "harness ok"
