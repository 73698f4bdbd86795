#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer and runs one of them.
#   scripts/fuzz.sh TARGET [SECONDS]     e.g. scripts/fuzz.sh bmp_reader 600
set -euo pipefail
cd "$(dirname "$0")/.."
KORVEL_WITH_CLANG=1 ./scripts/setup.sh
target=${1:?name of a fuzz target (fuzz/<name>.cpp)}
seconds=${2:-60}
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKORVEL_FUZZ=ON -DKORVEL_TESTS=OFF -DKORVEL_X11=OFF >/dev/null
cmake --build build/fuzz -j "$(nproc)" --target "fuzz_$target"
corpus=build/fuzz/corpus/$target
mkdir -p "$corpus"
seeds=fuzz/seeds/$target
[ -d "$seeds" ] || seeds=
"build/fuzz/fuzz/fuzz_$target" "$corpus" $seeds -max_total_time="$seconds" \
    -artifact_prefix="build/fuzz/crash-$target-"
