#!/usr/bin/env bash
# Installs the Debian packages Korvel needs, only those that are missing. Sourced or run by
# the other scripts; a second run installs nothing and takes a moment.
set -euo pipefail

KORVEL_PACKAGES=(
    build-essential cmake ninja-build pkg-config
    libgtest-dev libgmock-dev libbenchmark-dev
    libpixman-1-dev libfreetype-dev libfontconfig-dev libharfbuzz-dev libfribidi-dev libpng-dev
    fonts-dejavu-core fonts-wqy-microhei
    libx11-dev libxext-dev libxtst-dev xvfb xauth xclip openbox ccache
)
if [ "${KORVEL_WITH_CLANG:-0}" = 1 ]; then
    KORVEL_PACKAGES+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${KORVEL_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "korvel setup: installing ${missing[*]}"
    SUDO=""
    if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -qq
    $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
