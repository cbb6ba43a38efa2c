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
# other presets are built and tested beside them, side by side and at a lower priority, so
# that the tests' waits are answered first and every spare moment of the processors is used.
# Their output is held back and shown once they are done.
# The tests of every Windows-side test file get a Wine prefix and a virtual display of their
# own.
echo "=== win64 ==="
win64_built=true
build_preset win64 || win64_built=false
beside=()
held_run() { # held_run <name> <command...>: runs the command beside the tests
    (
        renice -n 10 -p "$BASHPID" >/dev/null
        "${@:2}" >"$held/$1.log" 2>&1 || touch "$held/$1.failed"
    ) &
    beside+=("$1")
}
if $win64_built; then held_run "win64 benchmarks" cmake --build --preset win64 --target windows_benchmarks; fi
for preset in linux fuzz win32; do held_run "$preset" run_preset "$preset"; done
if ! $win64_built || ! ctest --preset win64; then failed+=("win64"); fi
wait
for name in "${beside[@]}"; do
    echo "=== $name ==="
    cat "$held/$name.log"
    if [ -e "$held/$name.failed" ]; then failed+=("$name"); fi
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "FAILED presets: ${failed[*]}"
    exit 1
fi
echo "All presets passed."
