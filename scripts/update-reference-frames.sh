#!/usr/bin/env bash
# Writes the reference frames (tests/engine/worldrun/reference-frames/*.png) anew from the engine as built in the
# build folder (default "build"), for a change of the picture that is meant: the ReferenceFrames tests run as CI
# runs them, but store what they draw instead of comparing it. Look at every picture it writes (git diff shows
# which) before committing them.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
build=${1:-build}

cmake --build "$build" --target engine_worldrun_test engine_data
runtime_dir=$(mktemp -d)
trap 'rm -rf "$runtime_dir"' EXIT
xvfb-run -a -s "-screen 0 1280x800x24 -noreset" \
    env LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=zink XDG_RUNTIME_DIR="$runtime_dir" ALSOFT_DRIVERS=null \
    QE_UPDATE_REFERENCE_FRAMES=1 \
    "$build/tests/engine/engine_worldrun_test" --gtest_filter='ReferenceFrames.*'
