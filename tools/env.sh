# The environment every Wine run of the project uses.  Sourced by setup.sh and
# by tools/wine-run; safe to source again.
#  - a private Xvfb when no display is given;
#  - a 32-bit Wine prefix (QX_WINEPREFIX, default ~/.wine-qx), or with
#    QX_WINE_ARCH=win64 a 64-bit one (QX_WINEPREFIX64, default ~/.wine-qx64),
#    with the X11 driver's Managed=N, so windows are not held 2 s on hide or
#    destroy;
#  - WINEDEBUG=-all, and no crash debugger (the entries are separated by ';');
#  - a wineserver kept alive, so each run costs about 0.3 s instead of 3 s.
_qx_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d;winemenubuilder.exe=d"
# shellcheck source=tools/wine_arch.sh
source "$_qx_root/tools/wine_arch.sh"
qx_wine_arch "${QX_WINE_ARCH:-win32}"

# Daemons started here (Xvfb, the wineserver and Wine's own services, the
# sound server) must hold none of the caller's files: a pipe they inherit
# would stay open after the caller ends, and whoever reads it (CTest, a CI
# runner) would wait for ever.  Run in a subshell: closes every descriptor
# above 2.
qx_close_fds() {
  local fd
  for fd in /proc/$BASHPID/fd/*; do
    fd=${fd##*/}
    [ "$fd" -gt 2 ] 2>/dev/null && eval "exec $fd>&-" 2>/dev/null
  done
  return 0
}

if [ -z "$DISPLAY" ]; then
  _qx_disp=97
  while [ -e "/tmp/.X${_qx_disp}-lock" ] && ! kill -0 "$(cat /tmp/.X${_qx_disp}-lock 2>/dev/null | tr -d ' ')" 2>/dev/null; do
    rm -f "/tmp/.X${_qx_disp}-lock" "/tmp/.X11-unix/X${_qx_disp}"
  done
  if ! [ -e "/tmp/.X${_qx_disp}-lock" ]; then
    rm -f "/tmp/.X11-unix/X${_qx_disp}"
    (qx_close_fds; exec setsid Xvfb ":${_qx_disp}" -screen 0 1280x1024x24 -nolisten tcp </dev/null >/dev/null 2>&1) &
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${_qx_disp}" ] && break; sleep 0.1; done
  fi
  export DISPLAY=":${_qx_disp}"
fi

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "env: creating Wine prefix $WINEPREFIX" >&2
  (qx_close_fds; exec "$QX_WINE" wineboot -i </dev/null >/dev/null 2>&1)
  wineserver -w
fi
if ! grep -q '"Managed"="N"' "$WINEPREFIX/user.reg" 2>/dev/null; then
  (qx_close_fds; exec "$QX_WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1)
  wineserver -w
fi
# A persistent server for this prefix (a second one just exits), and Wine's
# services started now, by a program of our own, rather than by the first
# test that runs.
(qx_close_fds; exec setsid wineserver -p </dev/null >/dev/null 2>&1) &
(qx_close_fds; exec "$QX_WINE" cmd.exe /c exit 0 </dev/null >/dev/null 2>&1)
source "$_qx_root/tools/audio_env.sh"  # a private PulseAudio server with a null sink
export QX_ENV_READY=1 "QX_ENV_READY_$WINEARCH=1"
