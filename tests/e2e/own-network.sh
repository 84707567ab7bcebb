#!/bin/sh
# Runs a command in a network namespace of its own whose only interface is
# its own loopback: a stub server, printer or TLS server it starts there may
# take any fixed port (the program's compiled-in server origin among them)
# while other tests do the same beside it. Root makes the namespace directly;
# anyone else through a user namespace of their own. A namespace with only a
# loopback has no route out, and the program's network monitor then reports
# it offline (so the pages would never try the server): a default route over
# the loopback makes it count as connected while nothing can leave.
set -eu
if [ "$(id -u)" = 0 ]; then
  flags=-n
else
  flags=-rn
fi
exec unshare "$flags" sh -c 'ip link set lo up && ip route add default dev lo && exec "$@"' own-network "$@"
