#!/usr/bin/env bash
# Windows-side figures of the main window, measured under Wine (each program in a fresh
# prefix of its own):
#   - start-up, from the process's creation to the main window's final caption ("Vellumor
#     1.20 - Untitled", set once all start-up work is done), and the settled program's memory:
#     Vellumor.exe against a program that makes the same windows and controls and does nothing
#     else (the yardstick: the target is 1.1x its start-up and 1.5x its memory), then that
#     program against a bare window of the same size, each pair started alternately in one run,
#     each start a fresh process;
#   - what Vellumor leaves until it is needed: the first Browse, Certificate..., About... and
#     Edit List of a fresh process against the later ones;
#   - the file list: replacing it with 2,000 / 10,000 / 50,000 / 100,000 entries, the scroll
#     extent alone, the paints that follow, and 2,000 entries added one by one for contrast.
# The programs are measured as they ship: optimised and stripped. Wine loads the debug
# sections of a debug build into the process's private memory (5 MiB more for Vellumor.exe
# than for the small yardstick), which would hide the program's own memory behind them.
# Usage: scripts/bench-main-window.sh [build folder, default build/win64-release] [rounds, default 21]
#                                     [an earlier Vellumor.exe, measured in the same rounds]
set -eu
cd "$(dirname "$0")/.."
build=${1:-build/win64-release}
rounds=${2:-21}
earlier=${3:-}
[ -f "$build/CMakeCache.txt" ] || cmake --preset win64 -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 --target Vellumor bare_window same_controls_window startup_bench first_use_bench \
    file_list_bench >/dev/null

windows_path() { echo "Z:$(realpath "$1")" | tr '/' '\\'; }

echo "== start-up: Vellumor.exe${earlier:+ and $earlier} against same_controls_window.exe ($rounds rounds)"
scripts/wine-run.sh "$build/bench/startup_bench.exe" --rounds="$rounds" \
    "$(windows_path "$build/bench/same_controls_window.exe")" "$(windows_path "$build/Vellumor.exe")" \
    ${earlier:+"$(windows_path "$earlier")"}

echo "== start-up: same_controls_window.exe against bare_window.exe ($rounds rounds)"
scripts/wine-run.sh "$build/bench/startup_bench.exe" --rounds="$rounds" \
    "$(windows_path "$build/bench/bare_window.exe")" "$(windows_path "$build/bench/same_controls_window.exe")"

echo "== first use against later uses (a fresh Vellumor.exe per action and round, $rounds rounds)"
scripts/wine-run.sh "$build/bench/first_use_bench.exe" "$(windows_path "$build/Vellumor.exe")" "$rounds"

echo "== file list on the real main window"
scripts/wine-run.sh "$build/bench/file_list_bench.exe" 2000 10000 50000 100000
