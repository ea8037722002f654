#!/usr/bin/env bash
# with_own_display.sh SCREEN COMMAND...: runs COMMAND on an Xvfb server of its
# own (SCREEN as WIDTHxHEIGHTxDEPTH) and ends the server afterwards; the
# command's exit status is this script's.
# -displayfd: the server picks a free display number itself, so servers
# started at the same moment never race for one (xvfb-run -a can, and then
# fails to start). -noreset: the server otherwise resets when its last client
# disconnects, and a client connecting during that reset fails to open it.
set -u
screen=$1; shift
numbers=$(mktemp)
Xvfb -displayfd 1 -screen 0 "$screen" -nolisten tcp -noreset >"$numbers" 2>/dev/null &
server=$!
for _ in $(seq 200); do
    [ -s "$numbers" ] && break
    kill -0 "$server" 2>/dev/null || break
    sleep 0.05
done
display=$(head -n 1 "$numbers")
rm -f "$numbers"
if [ -z "$display" ]; then
    echo "with_own_display.sh: Xvfb did not start" >&2
    kill "$server" 2>/dev/null
    exit 1
fi
DISPLAY=:$display NO_AT_BRIDGE=1 "$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit $status
