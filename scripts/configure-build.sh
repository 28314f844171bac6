# The one configuration of the build folder "build", for scripts/run.sh and scripts/test.sh alike: whichever runs
# first, the other compiles nothing it compiled. Sourced from the clone's root.

# Line tables and function names (-g1) are all the crash-report tests need and compile much faster than full debug
# information; the program gets the same, so that its crash reports name the functions too.
QE_BUILD_FLAGS="-O2 -g1 -DNDEBUG"

# True when build/ is configured in the one configuration: the Ninja build file is there and the cache holds the build
# type and flags (a folder configured otherwise, as by an older run.sh with CMake's default "-O2 -g", is not).
build_configured() {
    [[ -f build/build.ninja && -f build/CMakeCache.txt ]] || return 1
    local line
    for line in "CMAKE_BUILD_TYPE:STRING=RelWithDebInfo" \
                "CMAKE_CXX_FLAGS_RELWITHDEBINFO:STRING=$QE_BUILD_FLAGS" \
                "CMAKE_C_FLAGS_RELWITHDEBINFO:STRING=$QE_BUILD_FLAGS"; do
        grep -qxF -- "$line" build/CMakeCache.txt || return 1
    done
}

# Sets up ccache for the clone (root: its folder) and configures build/ unless it is configured so already; once
# configured, the build itself runs cmake again when a CMake file changed.
configure_build() {
    local root=$1
    # ccache (used by CMakeLists.txt when installed) keys on paths relative to the clone, so a fresh clone in another
    # folder reuses earlier compilations: no compile option holds the clone's folder (tests read their paths at run
    # time from the build's testpaths.txt; the test CompilationsHoldNoClonePath checks).
    export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
    export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}
    build_configured && return 0
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$QE_BUILD_FLAGS" -DCMAKE_C_FLAGS_RELWITHDEBINFO="$QE_BUILD_FLAGS"
}
