#!/bin/bash
# Traces every OpenGL call one of our Windows programs makes under Wine, from
# outside the driver: apitrace's 32-bit GLX wrapper sits under Wine's
# opengl32 and records what reaches the host's libGL.
#   tools/gltrace.sh PROGRAM.exe [ARGS...]
# writes PROGRAM.trace in the current directory (QX_GLTRACE_FILE names another
# file) and prints its name and frame count.  Look at it with
# `apitrace dump [-v] FILE`, replay it with `glretrace FILE`, browse it with
# `qapitrace FILE` (README, "Tracing OpenGL outside the driver").
set -e
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
[ $# -ge 1 ] || { echo "usage: tools/gltrace.sh PROGRAM.exe [ARGS...]" >&2; exit 2; }
command -v apitrace >/dev/null || { echo "gltrace: apitrace is missing (bash tools/setup.sh installs it)" >&2; exit 2; }
trace="${QX_GLTRACE_FILE:-$(basename "${1%.exe}").trace}"
rm -f "$trace"
status=0
apitrace trace -o "$trace" "$root/tools/wine-run" "$@" || status=$?
[ -s "$trace" ] || { echo "gltrace: no trace written" >&2; exit 1; }
frames="$(apitrace dump --color=never "$trace" 2>/dev/null | grep -c 'SwapBuffers(' || true)"
echo "gltrace: $trace, $frames buffer swaps"
exit $status
