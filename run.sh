#!/usr/bin/env bash
# Installs the dependencies, builds Release into build/ and starts Quillon.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh

. scripts/ccache-env.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLON_BUILD_TESTS=OFF -DQUILLON_PRECOMPILED_HEADERS=ON "${LAUNCHER[@]}"
cmake --build build --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"

if [ ! -x build/bin/Quillon ]; then
  echo "Everything is built; there is no Quillon program to start yet."
  exit 0
fi

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" build/bin/Quillon "$@"
fi
exec build/bin/Quillon "$@"
