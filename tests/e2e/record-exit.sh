#!/bin/sh
# Stands in for the program when WebKitWebDriver starts it, so that a test can
# read the program's exit status afterwards (in the session's scratch folder).
"$VANTREL_REAL_BINARY" "$@"
echo $? > "$XDG_DATA_HOME/../exit-status"
