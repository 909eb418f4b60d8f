#!/usr/bin/env bash
# Installs everything Quorvel needs on Debian 12 and builds it (Release) into build/.
set -euo pipefail
cd "$(dirname "$0")"

packages=(
    build-essential cmake pkg-config
    clang libclang-rt-14-dev
    juce-modules-source
    libgtest-dev libbenchmark-dev
    xvfb xauth x11-utils
    ardour
)

if [ "$(id -u)" -eq 0 ]; then
    as_root=()
else
    as_root=(sudo)
fi

"${as_root[@]}" apt-get -o DPkg::Lock::Timeout=300 update
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get -o DPkg::Lock::Timeout=300 install -y "${packages[@]}"

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build --parallel "$(nproc)"
