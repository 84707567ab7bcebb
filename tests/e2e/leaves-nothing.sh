#!/bin/sh
# Runs a test command and then checks that it left nothing running: every
# process the test started (the program, WebKit's helpers, the session bus
# and the accessibility bus it activates, servers, schedulers) inherits a mark
# in its environment; any that still runs a few seconds after the command has
# ended is named, ended, and fails the test.
mark="$$-$(date +%s%N)"
VANTREL_E2E_RUN="$mark" "$@"
status=$?

left() {
  grep -lsx -z "VANTREL_E2E_RUN=$mark" /proc/[0-9]*/environ 2>/dev/null |
    sed -n 's#^/proc/\([0-9]*\)/environ$#\1#p' | grep -vx "$$"
}
# Daemons that lost their bus or parent take a moment to go.
tries=0
while [ -n "$(left)" ] && [ "$tries" -lt 50 ]; do
  sleep 0.1
  tries=$((tries + 1))
done
pids=$(left)
if [ -n "$pids" ]; then
  echo "leaves-nothing: the test left these processes running:" >&2
  for pid in $pids; do
    printf '  %s %s\n' "$pid" "$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)" >&2
    kill -KILL "$pid" 2>/dev/null
  done
  [ "$status" -ne 0 ] || status=1
fi
exit "$status"
