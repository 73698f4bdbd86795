#!/usr/bin/env bash
# Builds and runs every benchmark program; each prints its measured ratios, one per line,
# as "RATIO <name> <value>".
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVEL_BENCH=ON \
      -DKORVEL_TESTS=OFF >/dev/null
cmake --build build/bench -j "$(nproc)"
export FONTCONFIG_FILE="$PWD/tests/fonts/fonts.conf" KORVEL_BACKEND=headless
for b in build/bench/bench/bench_*; do
    [ -x "$b" ] || continue
    echo "== $(basename "$b") =="
    "$b" --benchmark_min_time=0.2 "$@" 2>&1 | grep -E '^(RATIO|---|Benchmark|BM_|[A-Za-z_]+/)' || true
done
