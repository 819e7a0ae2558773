# The environment every Wine run of the project uses.  Sourced by setup.sh and
# by tools/wine-run; safe to source again.
#  - a private Xvfb when no display is given;
#  - a 32-bit Wine prefix (QX_WINEPREFIX, default ~/.wine-qx) with the X11
#    driver's Managed=N, so windows are not held 2 s on hide or destroy;
#  - WINEDEBUG=-all, and no crash debugger (the entries are separated by ';');
#  - a wineserver kept alive, so each run costs about 0.3 s instead of 3 s.
_qx_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export WINEARCH=win32
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d;winemenubuilder.exe=d"
export WINEPREFIX="${QX_WINEPREFIX:-$HOME/.wine-qx}"

if [ -z "$DISPLAY" ]; then
  _qx_disp=97
  while [ -e "/tmp/.X${_qx_disp}-lock" ] && ! kill -0 "$(cat /tmp/.X${_qx_disp}-lock 2>/dev/null | tr -d ' ')" 2>/dev/null; do
    rm -f "/tmp/.X${_qx_disp}-lock" "/tmp/.X11-unix/X${_qx_disp}"
  done
  if ! [ -e "/tmp/.X${_qx_disp}-lock" ]; then
    (Xvfb ":${_qx_disp}" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &)
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${_qx_disp}" ] && break; sleep 0.1; done
  fi
  export DISPLAY=":${_qx_disp}"
fi

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "env: creating Wine prefix $WINEPREFIX" >&2
  wineboot -i >/dev/null 2>&1
  wineserver -w
fi
if ! grep -q '"Managed"="N"' "$WINEPREFIX/user.reg" 2>/dev/null; then
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
  wineserver -w
fi
# A persistent server for this prefix (a second one just exits).
(wineserver -p >/dev/null 2>&1 &)
source "$_qx_root/tools/audio_env.sh"  # a private PulseAudio server with a null sink
export QX_ENV_READY=1
