# A private PulseAudio with one null sink (testsink, 48 kHz, stereo) as ALSA's default device,
# for what records the game's sound without touching the machine's own sound or settings.
# Source this file, then:
#   private_pulse_setup WORK   the environment (HOME, XDG_*, PULSE_*) and the files, under WORK
#   private_pulse_start WORK   the server, once it answers; its process in $pulse_pid
# The sink's monitor (testsink.monitor) records what was played.

private_pulse_setup() {  # work
    export HOME="$1/home"
    export XDG_RUNTIME_DIR="$1/run"
    export XDG_CONFIG_HOME="$1/config"
    export PULSE_RUNTIME_PATH="$XDG_RUNTIME_DIR/pulse"
    mkdir -p "$HOME" "$XDG_CONFIG_HOME"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    unset PULSE_SERVER ALSA_CONFIG_PATH
    cat >"$1/default.pa" <<'PA'
load-module module-native-protocol-unix
load-module module-null-sink sink_name=testsink rate=48000 channels=2
set-default-sink testsink
PA
    # ALSA's default device goes to the sound server.
    cat >"$HOME/.asoundrc" <<'ASOUND'
pcm.!default { type pulse }
ctl.!default { type pulse }
ASOUND
}

private_pulse_start() {  # work
    pulseaudio -n -F "$1/default.pa" --daemonize=no --system=false --exit-idle-time=-1 \
        --disallow-exit --use-pid-file=no --log-target=file:"$1/pulse.log" &
    pulse_pid=$!
    for _ in $(seq 100); do
        pactl info >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    echo "the private sound server did not start:" >&2
    cat "$1/pulse.log" >&2
    return 1
}
