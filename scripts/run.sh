#!/usr/bin/env bash
# Installs the dependencies, builds the program and starts it; arguments are
# passed on to the program. Run as root on Debian 12, from anywhere in the clone.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

scripts/install-deps.sh

# The build folder as scripts/test.sh configures it, so that neither compiles again what the other compiled.
source scripts/configure-build.sh
configure_build "$root"
cmake --build build --parallel "$(nproc)" --target queltengine

# True when Mesa would draw with llvmpipe, its default software driver, which
# lacks the bindless textures the renderer needs; false when the environment
# already chooses a GL driver (the player's own setting stays).
default_gl_is_llvmpipe() {
    local var
    for var in LIBGL_ALWAYS_SOFTWARE LIBGL_ALWAYS_INDIRECT GALLIUM_DRIVER MESA_LOADER_DRIVER_OVERRIDE \
               __GLX_VENDOR_LIBRARY_NAME __EGL_VENDOR_LIBRARY_FILENAMES; do
        [[ -n ${!var+set} ]] && return 1
    done
    # glxinfo (package mesa-utils), when there, names the renderer Mesa picks.
    if command -v glxinfo >/dev/null 2>&1; then
        local renderer
        renderer=$(timeout 30 glxinfo -B 2>/dev/null | sed -n 's/^[[:space:]]*OpenGL renderer string:[[:space:]]*//p' || true)
        if [[ -n $renderer ]]; then
            [[ $renderer == *llvmpipe* || $renderer == *softpipe* ]]
            return
        fi
    fi
    # Otherwise: Mesa has a GPU to draw with only through a render node.
    local node
    for node in /dev/dri/renderD*; do
        [[ -r $node && -w $node ]] && return 1
    done
    return 0
}

# Without a GPU, Mesa's zink driver running on lavapipe (Vulkan on the
# processor, from bookworm-backports, installed above) has bindless textures.
# Both variables are needed: LIBGL_ALWAYS_SOFTWARE=1 alone still gives
# llvmpipe. zink is chosen only with lavapipe there (without a Vulkan driver
# Mesa's zink fails hard); where no driver has bindless textures, the launcher
# tells the player so when Launch is pressed.
if default_gl_is_llvmpipe && compgen -G "/usr/share/vulkan/icd.d/lvp_icd*.json" >/dev/null; then
    echo "run.sh: no GPU for OpenGL; drawing with Mesa's zink driver on lavapipe (LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=zink)" >&2
    export LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=zink
fi

# Without a sound device, silent through OpenAL Soft's null backend.
source scripts/audio-backend.sh
choose_audio_backend "$root/build/src"

# The program finds its engine data folder ("share/queltengine", assembled by
# the build beside the executable) from the folder it is started in.
cd build/src
exec ./queltengine "$@"
