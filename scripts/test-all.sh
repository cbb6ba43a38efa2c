#!/usr/bin/env bash
# Builds and runs every test: the sources' formatting, the portable core (linux), its fuzz
# targets (fuzz), the Windows program and its Windows-side tests under Wine (win64), and the
# 32-bit release target's checks (win32). Installs what is missing first.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh

# The Windows-side tests run in copies of one Wine prefix booted once: boot it now, while the
# builds run, rather than when the first of them waits for it.
scripts/wine-prefix.sh >/dev/null 2>&1 &

held=$(mktemp -d)
trap 'rm -rf "$held"' EXIT

failed=()
build_preset() { cmake --preset "$1" >/dev/null && cmake --build --preset "$1"; }
run_preset() { build_preset "$1" && ctest --preset "$1"; }

echo "=== format ==="
scripts/check-format.sh || failed+=("format")

# The Windows-side tests spend their time waiting (for Wine, for windows, for the programs
# they start) far more than computing: while they run, the Windows-side benchmarks and the
# other presets are built (and tested) one after another beside them, their output held back
# and shown once they are done.
# The tests of every Windows-side test file get a Wine prefix and a virtual display of their
# own.
echo "=== win64 ==="
win64_built=true
build_preset win64 || win64_built=false
(
    if $win64_built && ! cmake --build --preset win64 --target windows_benchmarks >"$held/benchmarks.log" 2>&1; then
        touch "$held/benchmarks.failed"
    fi
    for preset in linux fuzz win32; do
        if ! run_preset "$preset" >"$held/$preset.log" 2>&1; then touch "$held/$preset.failed"; fi
    done
) &
others=$!
if ! $win64_built || ! ctest --preset win64; then failed+=("win64"); fi
wait "$others"
if [ -e "$held/benchmarks.failed" ]; then
    echo "=== win64 benchmarks ==="
    cat "$held/benchmarks.log"
    failed+=("win64")
fi
for preset in linux fuzz win32; do
    echo "=== $preset ==="
    cat "$held/$preset.log"
    if [ -e "$held/$preset.failed" ]; then failed+=("$preset"); fi
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "FAILED presets: ${failed[*]}"
    exit 1
fi
echo "All presets passed."
