#!/usr/bin/env bash
# Runs one Windows program under Wine in a fresh prefix and on a virtual display of its
# own. The program's exit code is this script's. Used as CMake's emulator for the
# Windows-side tests.
set -u
if [ $# -lt 1 ]; then
    echo "usage: wine-run.sh PROGRAM.exe [ARGS...]" >&2
    exit 2
fi
program=$1
shift
here=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/vellumor-wine.XXXXXX")
xvfb_pid=""
cleanup() {
    WINEPREFIX=$work/prefix wineserver -k >/dev/null 2>&1
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" >/dev/null 2>&1
    rm -rf "$work"
}
trap cleanup EXIT

export WINEPREFIX=$work/prefix
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml="
export VELLUMOR_WINE_WORK=$work

# Unmanaged Wine windows on one display take the focus from each other's, so two test
# programs run side by side would type into each other's dialogs: each gets a virtual display
# of its own, unless VELLUMOR_WINE_SHOW=1 asks for the current one (to watch a test run).
if [ "${VELLUMOR_WINE_SHOW:-}" != 1 ] || [ -z "${DISPLAY:-}" ]; then
    # shellcheck source=/dev/null
    . "$here/start-xvfb.sh"
    xvfb_pid=$VELLUMOR_XVFB_PID
fi

# A pristine prefix made once per build is copied: much quicker than booting a new one.
"$here/wine-prefix.sh" "$WINEPREFIX" || exit 1

wine "$program" "$@"
status=$?
exit $status
