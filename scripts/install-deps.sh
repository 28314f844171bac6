#!/usr/bin/env bash
# Installs every Debian package QueltEngine needs to build, run and test.
# Run as root on Debian 12 ("bookworm"). Safe to run again: it only adds
# what is missing, and where everything is there already it ends at once,
# without asking apt (and without root). Any package that cannot be had stops
# the script.
set -euo pipefail
trap 'echo "install-deps.sh: FAILED (exit $?) at line $LINENO: $BASH_COMMAND" >&2' ERR

BACKPORTS_LIST=/etc/apt/sources.list.d/queltengine-bookworm-backports.sources

PACKAGES=(
    # build and test
    cmake ninja-build ccache g++ make pkg-config libgtest-dev libgmock-dev libbenchmark-dev
    # boost
    libboost-log-dev libboost-locale-dev libboost-iostreams-dev libboost-thread-dev
    libboost-container-dev libboost-stacktrace-dev
    # scripting
    python3 python3-dev pybind11-dev
    # serialization
    libyaml-cpp-dev
    # launcher, and Qt's own translations of its dialogs
    qtbase5-dev qttools5-dev-tools qttranslations5-l10n
    # audio and video
    libavformat-dev libavcodec-dev libavutil-dev libavfilter-dev libswresample-dev
    libswscale-dev libopenal-dev
    # window, input, fonts, text
    libglfw3-dev libfreetype-dev libutfcpp-dev
    # images, archives, compression, maths
    cimg-dev libpng-dev libjpeg-dev libarchive-dev zlib1g-dev libglm-dev
    # translations (and the C library's own, which the tests of a run's
    # language read), processor identification, GL loader generator
    gettext libc-l10n locales libcpu-features-dev python3-glad
    # fonts copied into the engine data folder: Roboto-Regular.ttf, and
    # DejaVu Serif Bold as SteinAntik-Bold.ttf
    fonts-roboto-unhinted fonts-dejavu-core
    # display for tests, fixture tools
    xvfb xauth zip xz-utils bzip2 sox ffmpeg
    # the stack of every thread of an engine the playthrough test has to end
    gdb
    # CD-image fixtures (ISO 9660 file systems)
    xorriso
    # a FUSE file system over a small tmpfs: a folder that refuses files
    # without a name (as vfat and NFS do) on a disk that fills
    bindfs
    # the processor time of each fuzz target's run (scripts/fuzz.sh)
    time
)

# OpenGL 4.6 with bindless textures in software: Mesa's zink on lavapipe, from
# bookworm-backports; bookworm's own Mesa (22.3) has no bindless textures.
BACKPORTS_PACKAGES=(libgl1-mesa-dri libglx-mesa0 libegl-mesa0 mesa-libgallium mesa-vulkan-drivers)
BACKPORTS_MIN_VERSION=25
# From the backports suite where it has a newer one, any version otherwise.
GL_PACKAGES=(libgl-dev)

# Finds the URIs and Signed-By of the machine's own "bookworm" apt entry, so
# that the backports suite comes from the same mirror with the same key.
find_bookworm_entry() {
    local uris="" signed=""
    if [[ -f /etc/apt/sources.list.d/debian.sources ]] || compgen -G "/etc/apt/sources.list.d/*.sources" >/dev/null; then
        # deb822 stanzas, separated by blank lines.
        local stanza
        while IFS= read -r -d '' stanza; do
            if grep -Eq '^Suites:.*(^|[[:space:]])bookworm([[:space:]]|$)' <<<"$stanza"; then
                uris=$(sed -n 's/^URIs:[[:space:]]*//p' <<<"$stanza" | head -n1)
                signed=$(sed -n 's/^Signed-By:[[:space:]]*//p' <<<"$stanza" | head -n1)
                [[ -n $uris ]] && break
            fi
        done < <(for f in /etc/apt/sources.list.d/*.sources; do
                     [[ $f == "$BACKPORTS_LIST" ]] && continue
                     [[ -f $f ]] && awk 'BEGIN{RS="";ORS="\0"} {print}' "$f"
                 done)
    fi
    if [[ -z $uris && -f /etc/apt/sources.list ]]; then
        # One-line form: deb [options] URI bookworm components...
        local line
        line=$(grep -E '^[[:space:]]*deb[[:space:]].*[[:space:]]bookworm[[:space:]]' /etc/apt/sources.list | head -n1 || true)
        if [[ -n $line ]]; then
            signed=$(sed -n 's/.*signed-by=\([^] ]*\).*/\1/p' <<<"$line")
            uris=$(sed -E 's/^[[:space:]]*deb[[:space:]]+(\[[^]]*\][[:space:]]+)?([^[:space:]]+).*/\2/' <<<"$line")
        fi
    fi
    if [[ -z $uris ]]; then
        echo "install-deps.sh: no apt entry for the suite 'bookworm' found" >&2
        exit 1
    fi
    BOOKWORM_URIS=$uris
    BOOKWORM_SIGNED_BY=$signed
}

# True when some other apt entry already enables bookworm-backports (Debian's
# cloud images do): a second entry for it could conflict in its options.
backports_enabled_elsewhere() {
    local f
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
        [[ -f $f && $f != "$BACKPORTS_LIST" ]] || continue
        grep -Eq '^[^#]*(^|[[:space:]])bookworm-backports([[:space:]]|$)' "$f" && return 0
    done
    return 1
}

# True when there is nothing to do: the backports suite is enabled and every
# package is installed, the backports' Mesa at a version that has bindless
# textures. One look into dpkg's database for all of them.
everything_installed() {
    command -v dpkg-query >/dev/null 2>&1 || return 1
    [[ -f $BACKPORTS_LIST ]] || backports_enabled_elsewhere || return 1
    local -A status=() version=()
    local package state installed
    # a package dpkg does not know is missing from the list (and fails the query)
    while read -r package state installed; do
        package=${package%%:*}
        [[ -n ${status[$package]:-} ]] && continue
        status[$package]=$state
        version[$package]=$installed
    done < <(dpkg-query -W -f='${Package} ${db:Status-Abbrev} ${Version}\n' \
                 "${PACKAGES[@]}" "${GL_PACKAGES[@]}" "${BACKPORTS_PACKAGES[@]}" 2>/dev/null || true)
    for package in "${PACKAGES[@]}" "${GL_PACKAGES[@]}" "${BACKPORTS_PACKAGES[@]}"; do
        [[ ${status[$package]:-} == ii ]] || return 1
    done
    for package in "${BACKPORTS_PACKAGES[@]}"; do
        dpkg --compare-versions "${version[$package]}" ge "$BACKPORTS_MIN_VERSION" || return 1
    done
}

if everything_installed; then
    echo "install-deps.sh: all packages are installed already"
    exit 0
fi

if [[ $(id -u) -ne 0 ]]; then
    echo "install-deps.sh: must run as root" >&2
    exit 1
fi

if [[ ! -f $BACKPORTS_LIST ]] && ! backports_enabled_elsewhere; then
    find_bookworm_entry
    # Written aside and moved in place, so an interrupted run leaves no
    # half-written entry that a later run would take as done.
    tmp_list=$(mktemp /etc/apt/queltengine-backports.XXXXXX)
    {
        echo "Types: deb"
        echo "URIs: $BOOKWORM_URIS"
        echo "Suites: bookworm-backports"
        echo "Components: main"
        if [[ -n $BOOKWORM_SIGNED_BY ]]; then echo "Signed-By: $BOOKWORM_SIGNED_BY"; fi
    } >"$tmp_list"
    chmod 644 "$tmp_list"
    mv "$tmp_list" "$BACKPORTS_LIST"
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update

apt-get install -y --no-install-recommends "${PACKAGES[@]}"

# Mesa with bindless textures, and the GL development files, from the backports suite.
apt-get install -y --no-install-recommends -t bookworm-backports "${BACKPORTS_PACKAGES[@]}" "${GL_PACKAGES[@]}"

echo "install-deps.sh: all packages installed"
