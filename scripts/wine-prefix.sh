#!/usr/bin/env bash
# Creates a fresh Wine prefix at $1, copied from a pristine template that is booted once
# and kept under ${VELLUMOR_WINE_CACHE:-/tmp/vellumor-wine-template}. Without $1 it only
# makes sure that the template exists (scripts/test-all.sh boots it while it builds).
set -u
target=${1:-}
here=$(cd "$(dirname "$0")" && pwd)
cache=${VELLUMOR_WINE_CACHE:-${TMPDIR:-/tmp}/vellumor-wine-template}
template=$cache/prefix
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

# The marker names the template's generation: a template made by an older version of this
# script (without the settings below) lacks it and is booted afresh instead of reused.
ready=.vellumor-ready-2

mkdir -p "$cache"
(
    flock 9
    # Copies link Wine's own program files to the template's (below), which a prefix update
    # would rewrite in place: a template of another Wine version is booted afresh instead.
    version=$(wine --version 2>/dev/null)
    if [ -f "$template/$ready" ] && [ -f "$cache/wine-version" ] && [ "$(cat "$cache/wine-version")" != "$version" ]; then
        rm -f "$template/$ready"
    fi
    if [ ! -f "$template/$ready" ]; then
        rm -rf "$template"
        # Booting shows windows: without a display, on a virtual one of its own.
        xvfb_pid=""
        if [ -z "${DISPLAY:-}" ]; then
            # shellcheck source=/dev/null
            . "$here/start-xvfb.sh"
            xvfb_pid=$VELLUMOR_XVFB_PID
        fi
        WINEPREFIX=$template wineboot -i >/dev/null 2>&1
        # Without a window manager (Xvfb) Wine waits about 2 s for one to answer each time a
        # top-level window is hidden or destroyed; unmanaged windows skip that wait.
        WINEPREFIX=$template wine reg add 'HKCU\Software\Wine\X11 Driver' \
            /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
        WINEPREFIX=$template wineserver -w
        [ -n "$xvfb_pid" ] && kill "$xvfb_pid" >/dev/null 2>&1
        if ! grep -q '"Managed"="N"' "$template/user.reg"; then
            echo "wine-prefix.sh: could not set Managed=N in the template prefix" >&2
            exit 1
        fi
        touch "$template/$ready"
    fi
    echo "$version" >"$cache/wine-version"
) 9>"$cache/lock" || exit 1
[ -n "$target" ] || exit 0
# Wine's own program files (system32 and winsxs, about 670 MB) are only ever read: they are
# linked, not copied (unless the target is on another file system), which makes a copy a
# tenth of a second instead of seconds of writing. Everything else (the registry, the users'
# folders...) is copied.
windows=drive_c/windows
mkdir -p "$target"
(cd "$template" && tar -cf - --exclude="./$windows/system32" --exclude="./$windows/winsxs" .) |
    (cd "$target" && tar -xf -) || exit 1
for folder in system32 winsxs; do
    cp -al "$template/$windows/$folder" "$target/$windows/" 2>/dev/null ||
        cp -a "$template/$windows/$folder" "$target/$windows/" || exit 1
done
rm -f "$target/$ready"
