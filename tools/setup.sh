#!/bin/bash
# Installs what building and testing the drivers need on a Debian 12 machine,
# then prepares the Wine test bench.  Quick when everything is already there.
#
#   source tools/setup.sh     -> installs, then exports DISPLAY, WINEPREFIX,
#                                WINEDEBUG, WINEDLLOVERRIDES and keeps a
#                                wineserver alive for the rest of the shell.
#   bash tools/setup.sh       -> installs only.
set -e
_qx_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

_qx_packages=(
  wine wine32:i386 wine64 g++-mingw-w64-i686 gcc-mingw-w64-i686 cmake make
  xvfb xauth libgl1:i386 libgl1-mesa-dri:i386 libglx-mesa0:i386 googletest
  pulseaudio pulseaudio-utils libasound2:i386 libasound2-plugins:i386 sox
  wine32-tools:i386 libwine-dev:i386 libopenal-dev:i386 libopenal1:i386 gcc-multilib
  imagemagick libstb-dev xdotool xclip espeak-ng python3
)

_qx_missing() {
  local p missing=()
  for p in "${_qx_packages[@]}"; do
    dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed' || missing+=("$p")
  done
  echo "${missing[@]}"
}

_qx_need="$(_qx_missing)"
if [ -n "$_qx_need" ]; then
  echo "setup: installing $_qx_need" >&2
  if ! dpkg --print-foreign-architectures | grep -q i386; then
    dpkg --add-architecture i386
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  # shellcheck disable=SC2086
  apt-get install -y -qq --no-install-recommends $_qx_need >/dev/null
fi
set +e

# The test bench: display, Wine prefix and a persistent wineserver.
# shellcheck source=tools/env.sh
source "$_qx_root/tools/env.sh"
