#!/usr/bin/env bash
# Builds the Release configuration into build-release/ (the build is the
# check: code that compiles only with the sanitizers, or only without them,
# fails here) with the quick tests labelled smoke, and runs those. The other
# tests are built and run in the sanitized tree; here they are left out.
set -euo pipefail
cd "$(dirname "$0")/.."

JOBS="$(nproc)"
. scripts/ccache-env.sh

cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLON_BUILD_TESTS=ON -DQUILLON_PRECOMPILED_HEADERS=ON \
  -DQUILLON_TEST_LABELS=smoke "${LAUNCHER[@]}"
cmake --build build-release --parallel "$JOBS"
QT_QPA_PLATFORM=offscreen ctest --test-dir build-release -L smoke --output-on-failure -j"$JOBS"
