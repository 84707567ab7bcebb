#!/bin/sh
# Runs a command in a network namespace of its own whose only interface is
# its own loopback: a stub server, printer or TLS server it starts there may
# take any fixed port (the program's compiled-in server origin among them)
# while other tests do the same beside it. Root makes the namespace directly;
# anyone else through a user namespace of their own.
set -eu
if [ "$(id -u)" = 0 ]; then
  flags=-n
else
  flags=-rn
fi
exec unshare "$flags" sh -c 'ip link set lo up && exec "$@"' own-network "$@"
