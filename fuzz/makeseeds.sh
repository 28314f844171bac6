#!/usr/bin/env bash
# Writes the fuzz seed corpora anew: fuzz_seeds (from the given build folder, under xvfb-run) for what the project's
# own writers and the test-world kit make, xorriso for the ISO 9660 images and zip for a zip archive.
#   fuzz/makeseeds.sh [BUILD_DIR]      (default: build)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
corpus=$root/fuzz/corpus
regressions=$root/fuzz/regressions

cmake --build "$build" --target fuzz_seeds
# the savegame seeds come from a world, which needs GL
XDG_RUNTIME_DIR=$(mktemp -d) LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=zink ALSOFT_DRIVERS=null \
    xvfb-run -a -s "-screen 0 640x480x24 -noreset" "$build/fuzz/fuzz_seeds" "$corpus" "$regressions"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tree/DATA" "$work/tree/FMV" "$work/tree/MUSIC" "$corpus/iso9660" "$corpus/archive"
printf 'level' > "$work/tree/DATA/LEVEL1.PHD"
printf 'sound' > "$work/tree/DATA/MAIN.SFX"
printf 'video' > "$work/tree/FMV/INTRO.RPL"
printf 'music' > "$work/tree/MUSIC/002.ogg"
printf 'readme' > "$work/tree/README.TXT"
xorriso -no_rc -outdev "$work/game.iso" -padding 0 -map "$work/tree" / -volid ZORVANEK >/dev/null 2>&1
cp "$work/game.iso" "$corpus/iso9660/game.iso"
(cd "$work/tree" && zip -q -X -r "$corpus/archive/game-data.zip" DATA FMV MUSIC README.TXT)
