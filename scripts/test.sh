#!/usr/bin/env bash
# Installs the dependencies, builds everything and runs the whole test suite,
# as CI does: GL tests under Xvfb with Mesa's zink driver, audio tests on
# OpenAL Soft's null backend, and CI=true so environment tests cannot skip.
# Then builds the fuzz targets with clang and fuzzes each briefly.
# Run as root on Debian 12, from anywhere in the clone.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

scripts/install-deps.sh

# The build folder as scripts/run.sh configures it, so that neither compiles again what the other compiled.
source scripts/configure-build.sh
configure_build "$root"
# No cycles between our libraries, and no include of a library not linked.
scripts/check-layering.py build
cmake --build build --parallel "$(nproc)"

# A test that fails is run once more, so that one failure does not stop the
# whole run; but a test is meant to decide the same way in every run, so the
# tests that passed only on their second run are listed at the end as faults to
# find (a read of freed memory, a frame that depends on the clock or on random
# draws, a race), even when the run passes.
runtime_dir=$(mktemp -d)
ctest_log=$(mktemp)
trap 'rm -rf "$runtime_dir" "$ctest_log"' EXIT

# --timeout: the slowest test takes seconds; a test that hangs fails after five
# minutes instead of ctest's default 25 (twice, with the rerun).
# -noreset: by default Xvfb resets itself whenever its last client disconnects,
# and a client connecting during that reset is refused ("X11: Failed to open
# display"). With GL tests starting and ending in parallel that happens often.
# GLIBC_TUNABLES, MALLOC_PERTURB_: glibc fills every freed block with the byte
# 165 (0xa5) and keeps no per-thread cache of freed blocks (a block freed into
# that cache is not filled), so that a test reading freed memory reads garbage
# and fails on every run, not one run in ten under load. Measured on the world
# tests: no processor time to tell from the run-to-run noise (about 1 %).
ctest_status=0
xvfb-run -a -s "-screen 0 1280x800x24 -noreset" \
    env LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=zink XDG_RUNTIME_DIR="$runtime_dir" ALSOFT_DRIVERS=null CI=true \
    GLIBC_TUNABLES=glibc.malloc.tcache_count=0 MALLOC_PERTURB_=165 \
    ctest --test-dir build --output-on-failure --no-tests=error --repeat until-pass:2 --timeout 300 -j "$(nproc)" |
    tee "$ctest_log" || ctest_status=$?

# The fuzz targets, as scripts/fuzz.sh builds them (clang 16, AddressSanitizer and UndefinedBehaviorSanitizer, in
# build-fuzz/, sharing its compilations with every other run of scripts/fuzz.sh through ccache), each fuzzed for 20
# seconds from its seeds and kept inputs, two at a time. A clang compile error, a failed contract, a sanitizer
# report, a timeout, an exhausted memory limit or fewer executions than the target's floor fails the run; the
# finding's report is printed. It runs even when a test failed, so that one failure does not hide the other.
fuzz_status=0
BUILD_JOBS="$(nproc)" JOBS=2 scripts/fuzz.sh 20 || fuzz_status=$?

echo
echo "=== Summary"
scripts/retried-tests.sh "$ctest_log"
[ "$ctest_status" -eq 0 ] && echo "tests: passed" || echo "tests: FAILED (ctest exit $ctest_status)"
[ "$fuzz_status" -eq 0 ] && echo "fuzzing: passed" || echo "fuzzing: FAILED (scripts/fuzz.sh exit $fuzz_status)"
[ "$ctest_status" -eq 0 ] && [ "$fuzz_status" -eq 0 ]
