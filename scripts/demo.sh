#!/usr/bin/env bash
# Builds and runs the demonstration program: on the X display when there is one, otherwise
# headless (then it saves a PNG of what it shows and ends). Extra arguments go to the program.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
./scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
program=folderdemo
[ -f samples/folderdemo/main.cpp ] || program=hello
cmake --build build/release -j "$(nproc)" --target "$program"
# The program finds its bitmaps at ..\bitmaps\alphabmp\ relative to where it runs.
cd "$root/samples"
exec "$root/build/release/$program" "$@"
