#!/usr/bin/env bash
# Checks that every tracked C++ source is formatted as .clang-format says; with --fix,
# formats them instead. Exits non-zero and names the files when some are not.
set -eu -o pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
    clang-format -i "${files[@]}"
    exit 0
fi
if ! clang-format --dry-run -Werror "${files[@]}" 2>/tmp/vellumor-format.$$; then
    grep -o '^[^:]*:[0-9]*:[0-9]*: error' /tmp/vellumor-format.$$ | cut -d: -f1 | sort -u |
        sed 's/^/not formatted: /'
    rm -f /tmp/vellumor-format.$$
    echo "run scripts/check-format.sh --fix"
    exit 1
fi
rm -f /tmp/vellumor-format.$$
echo "format: ${#files[@]} files as .clang-format says"
