#!/usr/bin/env bash
# Installs the dependencies, builds with clang, ASan and UBSan into
# build-test/ and runs every test under a virtual display. The fuzz targets
# (libFuzzer) are built in the same tree and each runs for a bounded time.
# GCC builds the Release check (scripts/check-release.sh) and run.sh, so
# both compilers see every source.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh

JOBS="$(nproc)"
. scripts/ccache-env.sh

CC=clang CXX=clang++ cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUILLON_SANITIZE=ON \
  -DQUILLON_BUILD_TESTS=ON -DQUILLON_BUILD_FUZZ=ON -DQUILLON_PRECOMPILED_HEADERS=ON "${LAUNCHER[@]}"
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

suite_status=0
ctest --test-dir build-test --output-on-failure -j"$JOBS" --timeout 600 2>&1 | tee build-test/ctest-summary.log ||
  suite_status=$?

# The tests that keep or compare pictures run once more with Qt's pixel code
# for the oldest processors (no SSSE3 and up, no AVX), so that a comparison
# bound to this processor's rounding fails here and not on a user's machine.
pictures_status=0
QT_NO_CPU_FEATURE="avx512f avx512bw avx512vl avx512dq avx512cd avx2 ssse3 sse4.1 sse4.2 avx" \
  ctest --test-dir build-test -L pictures --output-on-failure -j"$JOBS" --timeout 600 2>&1 |
  tee build-test/ctest-pictures.log || pictures_status=$?

FUZZ_SECONDS="${FUZZ_SECONDS:-60}"
# Each target runs in the background with its own log; at most four at once
# (each may take up to its RSS limit).
run_fuzzer() {
  local f="$1" name corpus seeds asan
  name="$(basename "$f")"
  corpus="build-test/fuzz/corpus/$name"
  mkdir -p "$corpus"
  seeds="fuzz/seeds/$name"
  local extra=()
  # Qt 5.15's QJsonDocument parser leaks on some malformed input (Qt's own
  # allocations, nothing of ours); the descriptor and node-model package
  # readers go through it, so those fuzzers check crashes and hangs but not
  # leaks (neither per input nor at exit).
  asan="${ASAN_OPTIONS:-}"
  if [ "$name" = fuzz_project_descriptors ] || [ "$name" = fuzz_nodemodel_package ]; then
    extra=(-detect_leaks=0)
    asan="${asan:+$asan:}detect_leaks=0"
  fi
  # The axis-net fuzzer compiles the curve sources in, for their coverage,
  # and links the geometry library that holds them too: their globals are
  # there twice by construction.
  if [ "$name" = fuzz_axis_description ]; then
    asan="${asan:+$asan:}detect_odr_violation=0"
  fi
  [ -d "$seeds" ] && extra+=("$seeds")
  # A fixed seed makes the gate repeatable; longer runs with fresh seeds
  # are done by hand (README).
  ASAN_OPTIONS="$asan" "$f" -seed=1 -max_total_time="$FUZZ_SECONDS" -timeout=10 -rss_limit_mb=4096 \
    "$corpus" "${extra[@]}"
}
FUZZ_JOBS=$(( JOBS < 4 ? JOBS : 4 ))
fuzz_logs="build-test/fuzz/logs"
rm -rf "$fuzz_logs"
mkdir -p "$fuzz_logs"
# Only the fuzzers' own processes are counted and waited for (the display
# server is a background job of this script too).
fuzz_pids=()
running_fuzzers() {
  local n=0 pid
  for pid in "${fuzz_pids[@]}"; do kill -0 "$pid" 2>/dev/null && n=$((n + 1)); done
  echo "$n"
}
for f in build-test/fuzz/bin/*; do
  [ -x "$f" ] || continue
  while [ "$(running_fuzzers)" -ge "$FUZZ_JOBS" ]; do sleep 1; done
  name="$(basename "$f")"
  echo "fuzz: $name for ${FUZZ_SECONDS}s"
  ( status=0; run_fuzzer "$f" >"$fuzz_logs/$name.log" 2>&1 || status=$?; echo "$status" >"$fuzz_logs/$name.rc" ) &
  fuzz_pids+=($!)
done
for pid in "${fuzz_pids[@]}"; do wait "$pid" || true; done
fuzz_failed=0
fuzz_verdicts=()
for rc in "$fuzz_logs"/*.rc; do
  name="$(basename "$rc" .rc)"
  runs="$(grep -Eo 'Done [0-9]+ runs in [0-9]+ second' "$fuzz_logs/$name.log" | tail -1 | awk '{print $2 " runs in " $5 " s"}')"
  if [ "$(cat "$rc")" != 0 ]; then
    echo "fuzz: $name FAILED"
    cat "$fuzz_logs/$name.log"
    fuzz_failed=1
    fuzz_verdicts+=("fuzz: $name: ${runs:-no run completed}, FAILED (log above)")
  else
    fuzz_verdicts+=("fuzz: $name: $runs, clean")
  fi
done

# The verdicts close the output: the suite, its pictures under the oldest
# pixel code, and each fuzz target.
echo
echo "== summary"
echo "suite:    $(grep -E "tests passed, [0-9]+ tests failed out of [0-9]+" build-test/ctest-summary.log | tail -1)"
echo "pictures: $(grep -E "tests passed, [0-9]+ tests failed out of [0-9]+|No tests were found" build-test/ctest-pictures.log | tail -1) (QT_NO_CPU_FEATURE: up to SSE3)"
printf '%s\n' "${fuzz_verdicts[@]}"
grep -E "tests passed, [0-9]+ tests failed out of [0-9]+" build-test/ctest-summary.log | tail -1
[ "$suite_status" = 0 ] && [ "$pictures_status" = 0 ] && [ "$fuzz_failed" = 0 ]
