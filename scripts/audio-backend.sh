# Sourced by run.sh: where OpenAL Soft would find no sound device to play
# through, the game plays silent through OpenAL Soft's null backend instead of
# stopping at Launch. A backend the environment chooses (ALSOFT_DRIVERS, or
# "drivers" in an alsoft config file) stays, as the player's own setting.

# True when ALSOFT_DRIVERS or one of OpenAL Soft's config files chooses the
# backends; $1: the program's folder, whose alsoft.conf OpenAL Soft reads too.
openal_backend_chosen() {
    [[ -n ${ALSOFT_DRIVERS+set} ]] && return 0
    local -a dirs=() files=()
    local dir
    IFS=: read -ra dirs <<<"${XDG_CONFIG_DIRS:-/etc/xdg}"
    for dir in "${dirs[@]}"; do [[ -n $dir ]] && files+=("$dir/alsoft.conf"); done
    files+=(/etc/openal/alsoft.conf)
    [[ -n ${HOME:-} ]] && files+=("$HOME/.alsoftrc")
    if [[ -n ${XDG_CONFIG_HOME:-} ]]; then
        files+=("$XDG_CONFIG_HOME/alsoft.conf")
    elif [[ -n ${HOME:-} ]]; then
        files+=("$HOME/.config/alsoft.conf")
    fi
    # beside the program, and the one the environment names
    [[ -n ${1:-} ]] && files+=("$1/alsoft.conf")
    [[ -n ${ALSOFT_CONF:-} ]] && files+=("$ALSOFT_CONF")
    local file
    for file in "${files[@]}"; do
        [[ -f $file && -r $file ]] || continue
        # "drivers = <something>" in the [general] section (or before any section)
        if awk '
            /^[[:space:]]*\[/ { section = tolower($0); gsub(/[][[:space:]]/, "", section); next }
            (section == "" || section == "general") &&
                match($0, /^[[:space:]]*drivers[[:space:]]*=[[:space:]]*[^[:space:]#]/) { found = 1 }
            END { exit !found }' "$file"; then
            return 0
        fi
    done
    return 1
}

# True when OpenAL Soft has a sound device to reach: a sound card's playback
# device, OSS's, or a sound server (PulseAudio, or PipeWire serving in its
# place).
sound_device_reachable() {
    local node
    for node in /dev/snd/pcmC*D*p /dev/dsp; do
        [[ -e $node && -r $node && -w $node ]] && return 0
    done
    [[ -n ${PULSE_SERVER:-} ]] && return 0
    local runtime=${XDG_RUNTIME_DIR:-/run/user/$(id -u)}
    for node in "$runtime/pulse/native" "$runtime/pipewire-0" /run/pulse/native /var/run/pulse/native; do
        [[ -S $node ]] && return 0
    done
    return 1
}

# Chooses OpenAL Soft's null backend (silent) where it would find no sound
# device and nothing chooses a backend; says so in one line. $1: the program's
# folder.
choose_audio_backend() {
    if ! openal_backend_chosen "${1:-}" && ! sound_device_reachable; then
        echo "run.sh: no sound device found; playing silent through OpenAL Soft's null backend (ALSOFT_DRIVERS=null)" >&2
        export ALSOFT_DRIVERS=null
    fi
}
