#!/usr/bin/env bash
# Installs the dependencies, builds the program and starts it; arguments are
# passed on to the program. Run as root on Debian 12, from anywhere in the clone.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

scripts/install-deps.sh

# ccache (used by CMakeLists.txt when installed) keys on paths relative to the
# clone, so a fresh clone in another folder reuses earlier compilations.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --parallel "$(nproc)" --target queltengine

# The program finds its engine data folder ("share/queltengine", assembled by
# the build beside the executable) from the folder it is started in.
cd build/src
exec ./queltengine "$@"
