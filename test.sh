#!/usr/bin/env bash
# Installs the dependencies, builds with ASan and UBSan into build-test/ and
# runs every test under a virtual display. Fuzz targets (clang, libFuzzer)
# are built into build-fuzz/ and each runs for a bounded time.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh

JOBS="$(nproc)"
# Clones in other folders share the compiler cache.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
LAUNCHER=()
if command -v ccache >/dev/null 2>&1; then LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache); fi

cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUILLON_SANITIZE=ON -DQUILLON_BUILD_TESTS=ON "${LAUNCHER[@]}"
cmake --build build-test --parallel "$JOBS"

# Sanitizer settings are built into every program and test binary
# (cmake/sanitizer/SanitizerDefaults.cpp).
# Mesa's llvmpipe gives a desktop OpenGL context under Xvfb.
export LIBGL_ALWAYS_SOFTWARE=1
# Our own virtual display: -displayfd picks a free display number itself,
# so parallel runs on one machine never share or steal a display.
xvfb_fifo="$(mktemp -u)"
mkfifo "$xvfb_fifo"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$xvfb_fifo" >/dev/null 2>&1 &
XVFB_PID=$!
trap 'kill "$XVFB_PID" 2>/dev/null || true; rm -f "$xvfb_fifo"' EXIT
read -r xvfb_display <"$xvfb_fifo"
export DISPLAY=":$xvfb_display"
echo "test: virtual display $DISPLAY"

ctest --test-dir build-test --output-on-failure -j"$JOBS" --timeout 600 2>&1 | tee build-test/ctest-summary.log

FUZZ_SECONDS="${FUZZ_SECONDS:-60}"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DQUILLON_BUILD_TESTS=OFF -DQUILLON_BUILD_FUZZ=ON "${LAUNCHER[@]}"
cmake --build build-fuzz --parallel "$JOBS" --target quillon_fuzzers
for f in build-fuzz/fuzz/bin/*; do
  [ -x "$f" ] || continue
  name="$(basename "$f")"
  corpus="build-fuzz/fuzz/corpus/$name"
  mkdir -p "$corpus"
  seeds="fuzz/seeds/$name"
  echo "fuzz: $name for ${FUZZ_SECONDS}s"
  extra=()
  # Qt 5.15's QJsonDocument parser leaks on some malformed input (Qt's own
  # allocations, nothing of ours); the descriptor and node-model package
  # readers go through it, so those fuzzers check crashes and hangs but not
  # leaks (neither per input nor at exit).
  asan="${ASAN_OPTIONS:-}"
  if [ "$name" = fuzz_project_descriptors ] || [ "$name" = fuzz_nodemodel_package ]; then
    extra=(-detect_leaks=0)
    asan="${asan:+$asan:}detect_leaks=0"
  fi
  # A fixed seed makes the gate repeatable; longer runs with fresh seeds
  # are done by hand.
  if [ -d "$seeds" ]; then
    ASAN_OPTIONS="$asan" "$f" -seed=1 -max_total_time="$FUZZ_SECONDS" -timeout=10 -rss_limit_mb=4096 "${extra[@]}" "$corpus" "$seeds"
  else
    ASAN_OPTIONS="$asan" "$f" -seed=1 -max_total_time="$FUZZ_SECONDS" -timeout=10 -rss_limit_mb=4096 "${extra[@]}" "$corpus"
  fi
done

# The test runner's verdict closes the output.
grep -E "tests passed, [0-9]+ tests failed out of [0-9]+" build-test/ctest-summary.log | tail -1
