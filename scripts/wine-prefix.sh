#!/usr/bin/env bash
# Creates a fresh Wine prefix at $1, copied from a pristine template that is booted once
# and kept under ${VELLUMOR_WINE_CACHE:-/tmp/vellumor-wine-template}.
set -u
target=$1
cache=${VELLUMOR_WINE_CACHE:-${TMPDIR:-/tmp}/vellumor-wine-template}
template=$cache/prefix
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

mkdir -p "$cache"
(
    flock 9
    if [ ! -f "$template/.vellumor-ready" ]; then
        rm -rf "$template"
        WINEPREFIX=$template wineboot -i >/dev/null 2>&1
        WINEPREFIX=$template wineserver -w
        touch "$template/.vellumor-ready"
    fi
) 9>"$cache/lock"
cp -a "$template" "$target"
rm -f "$target/.vellumor-ready"
