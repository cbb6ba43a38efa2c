#!/usr/bin/env bash
# Starts or stops a local timestamp service (tsa_server.py, on 127.0.0.1 only) for tests that
# need a live one while they run; CTest starts it before them and stops it after them.
#
# Usage: tsa-fixture.sh start|stop FOLDER
#
# start: makes FOLDER afresh and writes the service's port number to FOLDER/port once it
#        answers; the service ends by itself after 15 minutes whatever happens to the tests
# stop:  ends the service started in FOLDER
set -u
if [ $# -ne 2 ]; then
    sed -n '2,/^set -u/p' "$0" | sed '$d' >&2
    exit 2
fi
action=$1
folder=$2
here=$(cd "$(dirname "$0")" && pwd)

stop() {
    if [ -f "$folder/pid" ]; then
        kill "$(cat "$folder/pid")" 2>/dev/null
        rm -f "$folder/pid"
    fi
}

case $action in
start)
    stop
    rm -rf "$folder"
    mkdir -p "$folder"
    # Its own session and no handle of ours, so that CTest does not wait for it to end.
    setsid python3 "$here/tsa_server.py" --folder "$folder/tsa" --port-file "$folder/port" --seconds 900 \
        </dev/null >"$folder/log" 2>&1 &
    echo $! >"$folder/pid"
    for _ in $(seq 300); do
        [ -s "$folder/port" ] && exit 0
        sleep 0.1
    done
    echo "the timestamp service did not start:" >&2
    cat "$folder/log" >&2
    stop
    exit 1
    ;;
stop)
    stop
    exit 0
    ;;
*)
    echo "unknown action: $action" >&2
    exit 2
    ;;
esac
