# The Wine architecture of a run: sourced by env.sh and tools/wine-run.
#  qx_wine_arch ARCH   exports the loader (QX_WINE), WINEARCH and the prefix of
#                      ARCH: win32 (QX_WINEPREFIX, default ~/.wine-qx) or win64
#                      (QX_WINEPREFIX64, default ~/.wine-qx64).  Each has its
#                      own prefix: a 32-bit program in a 64-bit prefix gets
#                      other answers (the full-screen mode change fails there).
#  qx_pe_arch FILE     prints win64 for an x86_64 Windows program, else win32.
qx_wine_arch() {
  if [ "$1" = win64 ]; then
    # Debian keeps the 64-bit loader off PATH.
    export WINEARCH=win64 WINEPREFIX="${QX_WINEPREFIX64:-$HOME/.wine-qx64}" QX_WINE=/usr/lib/wine/wine64
  else
    export WINEARCH=win32 WINEPREFIX="${QX_WINEPREFIX:-$HOME/.wine-qx}" QX_WINE=wine
  fi
}

qx_pe_arch() {
  local header machine
  [ -f "$1" ] || { echo "${QX_WINE_ARCH:-win32}"; return; }
  header="$(od -An -tu4 -j60 -N4 "$1" 2>/dev/null | tr -d ' ')"
  machine="$(od -An -tx2 -j"$((${header:-0} + 4))" -N2 "$1" 2>/dev/null | tr -d ' ')"
  if [ "$machine" = 8664 ]; then echo win64; else echo win32; fi
}
