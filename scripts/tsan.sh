#!/usr/bin/env bash
# Builds the table engine, the change log and their tests (label tsan) with
# ThreadSanitizer into build-tsan/ and runs them. The libraries they link
# are built as in the Release tree (and come from the compiler cache when
# that tree was built); only the code under test is instrumented.
# JOBS sets the parallel jobs (all cores by default).
set -euo pipefail
cd "$(dirname "$0")/.."

JOBS="${JOBS:-$(nproc)}"
. scripts/ccache-env.sh

cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLON_BUILD_TESTS=ON \
  -DQUILLON_TEST_LABELS=tsan -DQUILLON_TSAN=ON "${LAUNCHER[@]}"
cmake --build build-tsan --parallel "$JOBS" --target quillon_tsan_tests
ctest --test-dir build-tsan -L tsan --output-on-failure -j"$JOBS"
