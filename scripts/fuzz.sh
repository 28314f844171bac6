#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ with clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer (in
# build-fuzz/) and fuzzes each for SECONDS (default 60) on its seed corpus, JOBS targets at a time (default 2, one
# core each). Prints per target the executions, the time on the clock they took and the processor time within it,
# the new corpus entries and the findings; a finding's input is kept as build-fuzz/findings/<target>/crash-* (copy it
# into fuzz/regressions/<target>/ once mended). Exits 1 when a target found something or made fewer executions than
# its floor for the time on the clock it ran (a target that waits, or does not get past its seeds, fuzzes nothing).
# New corpus entries stay in build-fuzz/corpus/<target>; the seeds in the clone are not touched.
#   scripts/fuzz.sh [SECONDS] [TARGET...]
# Run as root on Debian 12 (installs clang-16, its libFuzzer and llvm-16's symbolizer when missing).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
seconds=${1:-60}
shift || true
jobs=${JOBS:-2}
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}

# llvm-16 brings the symbolizer that puts function names and lines into the sanitizers' stack traces.
if ! command -v clang++-16 >/dev/null || [ ! -e /usr/lib/llvm-16/lib/clang/16/lib/linux/libclang_rt.fuzzer-x86_64.a ] ||
    [ ! -x /usr/lib/llvm-16/bin/llvm-symbolizer ]; then
    apt-get update
    apt-get install -y --no-install-recommends clang-16 libclang-rt-16-dev llvm-16
fi
scripts/install-deps.sh

export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}
CC=clang-16 CXX=clang++-16 cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" \
    -DQE_FUZZ=ON -DQE_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target fuzzers --parallel "${BUILD_JOBS:-3}"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for binary in "$build"/fuzz/fuzz_*; do
        name=${binary##*/fuzz_}
        case $name in seeds | replay_*) continue ;; esac
        targets+=("$name")
    done
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-16/bin/llvm-symbolizer
# The savegame target's scene nodes need GL: each target runs on its own Xvfb with software GL, sound on the null
# backend; the co-op target talks over the loopback interface only.
export LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=zink ALSOFT_DRIVERS=null

# The executions a target makes at least in 20 seconds of the clock (its start, its seeds and kept inputs and its
# fuzzing, and the time it runs past SECONDS to replay them), scaled to the time it ran: about a quarter of the fewest
# each made in runs of two targets at a time on two cores that other work kept busy, or sharing one such core (a
# corpus grown by earlier runs makes fewer than the seeds alone, with which CI starts). The clock, not the processor
# time, is what a floor counts: a target that sleeps or waits (for a thread, a socket, a lock) spends no processor
# time on the executions it does not make, and would pass any floor of executions per processor second; one that
# waits most of its time fails here. The price: a floor holds where a target has about half a core or more; on a
# machine busy with much else, run fewer targets at a time (JOBS=1) or at a quieter time. Each input of the world
# builders builds a whole world (one to two seconds in a sanitized build), and they have floors too: a short run
# replays their seeds and kept inputs, on the clock.
declare -A floors_per_20s=([archive]=45 [config]=500 [coopstream]=13 [cuesheet]=1300 [ghostmeta]=1500
    [ghoststream]=1700 [glidos]=1250 [iso9660]=800 [level]=170 [levelworld]=3 [savegame]=35)
# The longest one input may take before it counts as a hang, in seconds of the clock: on a busy machine an input takes
# many times its processor time (the co-op target's client and server threads wait for each other's turns), and a
# world of a large level takes seconds to build in a sanitized build even on an idle one.
declare -A timeouts=([levelworld]=120 [savegame]=120)
default_timeout=60
export floors="$(declare -p floors_per_20s timeouts default_timeout)"

# The seed corpus of a target that shares another's (fuzz/CMakeLists.txt says the same).
seeds_of() {
    case $1 in
    levelworld) echo level ;;
    *) echo "$1" ;;
    esac
}
export -f seeds_of

fuzz_one() {
    local name=$1
    local corpus=$build/corpus/$name findings=$build/findings/$name log=$build/logs/$name.log
    mkdir -p "$corpus" "$findings" "$(dirname "$log")"
    local seeds=("$root/fuzz/corpus/$(seeds_of "$name")")
    [ -d "$root/fuzz/regressions/$name" ] && seeds+=("$root/fuzz/regressions/$name")
    eval "$floors"
    local status=0 timeout=${timeouts[$name]:-$default_timeout}
    local timefile=$build/logs/$name.time
    (cd "$findings" && XDG_RUNTIME_DIR=$(mktemp -d) xvfb-run -a -s "-screen 0 640x480x24 -noreset" \
        /usr/bin/time -o "$timefile" -f "%e %U %S" "$build/fuzz/fuzz_$name" -max_total_time="$seconds" \
        -timeout="$timeout" -rss_limit_mb=2048 -max_len=262144 -print_final_stats=1 "$corpus" "${seeds[@]}") \
        >"$log" 2>&1 || status=$?
    local execs crashes floor inited
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    # the executions it took to replay the seeds and kept inputs
    inited=$(sed -n 's/^#\([0-9]*\)[[:space:]]*INITED.*/\1/p' "$log" | head -1)
    crashes=$(find "$findings" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
    # the seconds the target ran on the clock and those of processor time it had, in hundredths
    local clock cpu
    clock=$(awk 'END { printf "%d", $1 * 100 }' "$timefile" 2>/dev/null || echo 0)
    cpu=$(awk 'END { printf "%d", ($2 + $3) * 100 }' "$timefile" 2>/dev/null || echo 0)
    floor=$(( ${floors_per_20s[$name]:-0} * clock / 2000 ))
    local below= note=
    if [ "${execs:-0}" -lt "$floor" ]; then
        below=" (below the floor of $floor: it waited or was stuck in slow inputs)"
    fi
    if [ -z "$inited" ] || [ "${execs:-0}" -le "$inited" ]; then
        note=" (replayed its seeds and kept inputs only)"
    fi
    printf '%-12s %4ss %8s executions in %3d.%02d s (%3d.%02d processor s)%s%s %6s corpus entries %3s findings%s\n' \
        "$name" "$seconds" "${execs:-?}" $((clock / 100)) $((clock % 100)) $((cpu / 100)) $((cpu % 100)) "$below" \
        "$note" "$(find "$corpus" -type f | wc -l)" "$crashes" "$([ "$status" -ne 0 ] && echo " (exit $status, see $log)")"
    if [ -n "$below" ]; then
        return 1
    fi
    if [ "$crashes" -ne 0 ] || [ "$status" -ne 0 ]; then
        # the report of the finding (CI keeps only what is printed)
        tail -n 60 "$log" | sed "s/^/$name: /"
        return 1
    fi
}
export -f fuzz_one
export root build seconds

failed=0
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'fuzz_one {}' || failed=1
exit $failed
