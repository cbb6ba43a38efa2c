#!/usr/bin/env bash
# Builds and runs every test: the sources' formatting, the portable core (linux), its fuzz
# targets (fuzz), the Windows program and its Windows-side tests under Wine (win64), and the
# 32-bit release target's checks (win32). Installs what is missing first.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh

# Every Windows-side test program runs in a copy of one Wine prefix booted once: boot it now,
# while the builds run, rather than when the first test program waits for it.
scripts/wine-prefix.sh >/dev/null 2>&1 &

failed=()
run_preset() {
    local preset=$1
    echo "=== $preset ==="
    if cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset" &&
        ctest --preset "$preset"; then
        return 0
    fi
    failed+=("$preset")
}

echo "=== format ==="
scripts/check-format.sh || failed+=("format")
run_preset linux
run_preset fuzz

# Every Windows-side test program gets a Wine prefix and a virtual display of its own.
run_preset win64
run_preset win32

if [ ${#failed[@]} -gt 0 ]; then
    echo "FAILED presets: ${failed[*]}"
    exit 1
fi
echo "All presets passed."
