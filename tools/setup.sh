#!/bin/bash
# Installs what building and testing the drivers need on a Debian 12 machine,
# then prepares the Wine test bench.  Quick when everything is already there.
#
#   source tools/setup.sh     -> installs, then exports DISPLAY, WINEPREFIX,
#                                WINEDEBUG, WINEDLLOVERRIDES and keeps a
#                                wineserver alive for the rest of the shell.
#   bash tools/setup.sh       -> installs only.
# Sourcing it leaves the caller's shell options as they were; a failed install
# makes it return non-zero.
_qx_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

_qx_packages=(
  wine wine32:i386 wine64 g++-mingw-w64-i686 gcc-mingw-w64-i686 cmake make
  xvfb xauth libgl1:i386 libgl1-mesa-dri:i386 libglx-mesa0:i386 googletest
  pulseaudio pulseaudio-utils libasound2:i386 libasound2-plugins:i386 sox
  wine32-tools:i386 libwine-dev:i386 libopenal-dev:i386 libopenal1:i386 gcc-multilib
  imagemagick libstb-dev xdotool xclip espeak-ng python3
  clang libclang-rt-14-dev libbenchmark-dev doxygen
  libz-mingw-w64-dev openarena-081-maps openarena-081-textures openarena-085-data
  mesa-vulkan-drivers:i386 libvulkan1:i386 apitrace apitrace-tracers:i386
  # The 64-bit build: its compiler, 64-bit Mesa and openal-soft, and winelib's
  # 64-bit libraries for the bridge (winegcc itself comes with wine32-tools,
  # which builds -m64 too; wine64-tools would replace it).
  g++-mingw-w64-x86-64-posix libwine-dev:amd64 libgl1:amd64 libgl1-mesa-dri:amd64 libglx-mesa0:amd64
  libopenal1:amd64 libopenal-dev:amd64 mesa-vulkan-drivers:amd64 libvulkan1:amd64
)

_qx_missing() {
  local p missing=()
  for p in "${_qx_packages[@]}"; do
    dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed' || missing+=("$p")
  done
  echo "${missing[@]}"
}

_qx_install() (
  set -e
  local need
  need="$(_qx_missing)"
  [ -z "$need" ] && return 0
  echo "setup: installing $need" >&2
  if ! dpkg --print-foreign-architectures | grep -q i386; then
    dpkg --add-architecture i386
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  # shellcheck disable=SC2086
  apt-get install -y -qq --no-install-recommends $need >/dev/null
)

if ! _qx_install; then
  echo "setup: installing the packages failed" >&2
  return 1 2>/dev/null || exit 1
fi

# The test bench: display, Wine prefix and a persistent wineserver.
# shellcheck source=tools/env.sh
source "$_qx_root/tools/env.sh"
