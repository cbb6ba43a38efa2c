#!/usr/bin/env bash
# Builds the program and starts it under Wine. With no display it runs on a virtual one,
# saves a screenshot of the started window to build/win64/screenshot.png and ends.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset win64 >/dev/null
cmake --build --preset win64 --target Vellumor

export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX=${WINEPREFIX:-$HOME/.vellumor-wine}
if [ ! -d "$WINEPREFIX" ]; then
    scripts/wine-prefix.sh "$WINEPREFIX"
    # The template leaves windows unmanaged for quick tests on a bare X server; a person's
    # desktop should frame, move and focus the program's windows as usual.
    wine reg delete 'HKCU\Software\Wine\X11 Driver' /v Managed /f >/dev/null 2>&1 || true
    wineserver -w
fi

if [ -n "${DISPLAY:-}" ]; then
    exec wine build/win64/Vellumor.exe "$@"
fi

# shellcheck source=/dev/null
. scripts/start-xvfb.sh
trap 'wineserver -k >/dev/null 2>&1; kill $VELLUMOR_XVFB_PID >/dev/null 2>&1' EXIT
wine build/win64/Vellumor.exe "$@" &
sleep 6
shot=build/win64/screenshot.png
import -window root "$shot"
echo "No display: the program ran on a virtual one; screenshot saved to $shot"
