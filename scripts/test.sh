#!/usr/bin/env bash
# Builds Korvel and runs the whole test suite twice: a normal build, then a build under
# AddressSanitizer and UndefinedBehaviorSanitizer. Installs missing packages first. Warnings are
# errors here (KORVEL_WERROR), though not in a plain build.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh

jobs=$(nproc)
# A compiler cache, where the machine has one, makes a second run rebuild only what changed.
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
run_suite() {
    local dir=$1; shift
    cmake -S . -B "$dir" -G Ninja -DKORVEL_WERROR=ON "${launcher[@]}" "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
    ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 600
}

echo "== normal build =="
run_suite build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "== AddressSanitizer + UndefinedBehaviorSanitizer build =="
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_suite build/asan -DCMAKE_BUILD_TYPE=Debug -DKORVEL_SANITIZE=ON
echo "== all tests passed =="
