#!/usr/bin/env bash
# Builds and runs the demonstration program: on the X display when there is one, otherwise
# headless (then it saves a PNG of what it shows and ends). Extra arguments go to the program.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
caller="$PWD"
# File names given on the command line are the caller's: make them absolute before moving.
args=()
expect_file=0
for a in "$@"; do
    if [ "$expect_file" = 1 ] && [ "${a#/}" = "$a" ]; then a="$caller/$a"; fi
    expect_file=0
    case "$a" in --snapshot | --replay) expect_file=1 ;; esac
    args+=("$a")
done
cd "$root"
./scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j "$(nproc)" --target folderdemo
# The program finds its bitmaps at ..\bitmaps\alphabmp\ relative to where it runs.
cd "$root/build/release/demo"
rm -f folderdemo.png
status=0
./../folderdemo ${args[@]+"${args[@]}"} || status=$?
if [ -f folderdemo.png ]; then
    echo "folderdemo: picture in $PWD/folderdemo.png"
fi
exit "$status"
