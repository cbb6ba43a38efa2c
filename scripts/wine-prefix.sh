#!/usr/bin/env bash
# Creates a fresh Wine prefix at $1, copied from a pristine template that is booted once
# and kept under ${VELLUMOR_WINE_CACHE:-/tmp/vellumor-wine-template}.
set -u
target=$1
cache=${VELLUMOR_WINE_CACHE:-${TMPDIR:-/tmp}/vellumor-wine-template}
template=$cache/prefix
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

# The marker names the template's generation: a template made by an older version of this
# script (without the settings below) lacks it and is booted afresh instead of reused.
ready=.vellumor-ready-2

mkdir -p "$cache"
(
    flock 9
    if [ ! -f "$template/$ready" ]; then
        rm -rf "$template"
        WINEPREFIX=$template wineboot -i >/dev/null 2>&1
        # Without a window manager (Xvfb) Wine waits about 2 s for one to answer each time a
        # top-level window is hidden or destroyed; unmanaged windows skip that wait.
        WINEPREFIX=$template wine reg add 'HKCU\Software\Wine\X11 Driver' \
            /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
        WINEPREFIX=$template wineserver -w
        if ! grep -q '"Managed"="N"' "$template/user.reg"; then
            echo "wine-prefix.sh: could not set Managed=N in the template prefix" >&2
            exit 1
        fi
        touch "$template/$ready"
    fi
) 9>"$cache/lock" || exit 1
cp -a "$template" "$target"
rm -f "$target/$ready"
