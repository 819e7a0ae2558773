# A private PulseAudio server with a real-time null sink "cap", so that Wine's
# DirectSound has a device and what it plays can be recorded from
# "cap.monitor" (parec).  Sourced by env.sh; safe to source again: a server
# already answering on the socket is reused.
#
#   QX_AUDIO_DIR   directory of the socket and the runtime dir (default
#                  /tmp/qx-audio-<uid>); a fresh one gives a server of its own.
#   QX_AUDIO_OFF=1 no server at all (see the end of this file).
# Exports PULSE_SERVER and XDG_RUNTIME_DIR, and QX_AUDIO_PID when this call
# started the server.
# The same as env.sh's, for callers that source this file alone.
if ! declare -F qx_close_fds >/dev/null; then
  qx_close_fds() {
    local fd
    for fd in /proc/$BASHPID/fd/*; do
      fd=${fd##*/}
      [ "$fd" -gt 2 ] 2>/dev/null && eval "exec $fd>&-" 2>/dev/null
    done
    return 0
  }
fi

qx_audio_start() {
  local dir="$1"
  mkdir -p "$dir/runtime" && chmod 700 "$dir" "$dir/runtime"
  export XDG_RUNTIME_DIR="$dir/runtime"
  export PULSE_SERVER="unix:$dir/pulse.sock"
  if pactl -s "$PULSE_SERVER" info >/dev/null 2>&1; then
    return 0
  fi
  # One starter at a time: parallel test runs share the directory.
  exec {_qx_audio_lock}>"$dir/start.lock"
  flock -w 20 "$_qx_audio_lock"
  if pactl -s "$PULSE_SERVER" info >/dev/null 2>&1; then
    exec {_qx_audio_lock}>&-
    return 0
  fi
  if ! command -v pulseaudio >/dev/null 2>&1; then
    echo "audio_env: pulseaudio is not installed" >&2
    return 1
  fi
  rm -f "$dir/pulse.sock"
  # setsid: the server outlives the shell that started it.
  # It holds none of the caller's files either (see qx_close_fds in env.sh).
  (
    qx_close_fds
    HOME="$dir" exec setsid pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
      --disallow-exit --disable-shm=true \
      -L "module-null-sink sink_name=cap format=float32le rate=48000 channels=2" \
      -L "module-native-protocol-unix auth-anonymous=1 socket=$dir/pulse.sock" \
      </dev/null >"$dir/pulseaudio.log" 2>&1
  ) &
  QX_AUDIO_PID=$!
  export QX_AUDIO_PID
  local _ up=1
  for _ in $(seq 100); do
    pactl -s "$PULSE_SERVER" info >/dev/null 2>&1 && { up=0; break; }
    sleep 0.05
  done
  exec {_qx_audio_lock}>&-
  [ $up = 0 ] && return 0
  echo "audio_env: the PulseAudio server did not start (see $dir/pulseaudio.log)" >&2
  return 1
}

# QX_AUDIO_OFF=1: no server, and Wine finds no audio device (tests of the
# drivers' behaviour without one).
if [ "${QX_AUDIO_OFF:-0}" = 1 ]; then
  export PULSE_SERVER="unix:/nonexistent/qx-no-audio"
else
  qx_audio_start "${QX_AUDIO_DIR:-/tmp/qx-audio-$(id -u)}" || true
fi
