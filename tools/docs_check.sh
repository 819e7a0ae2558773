#!/bin/bash
# The reference's test: runs Doxygen on DOXYFILE (output in OUT), fails on any
# warning, and checks that the headers' comments reached the pages: the file
# comment of 3d/driver.h, a slot's comment of IDriver and a trailing slot
# comment of ISoundDriver.
#   tools/docs_check.sh DOXYGEN DOXYFILE OUT
set -e
doxygen="$1" doxyfile="$2" out="$3"
rm -rf "$out"
mkdir -p "$out"
"$doxygen" "$doxyfile"
if [ -s "$out/warnings.txt" ]; then
  echo "docs: Doxygen warned:"
  cat "$out/warnings.txt"
  exit 1
fi
html="$out/html"
check() {  # FILE TEXT
  [ -f "$html/$1" ] || { echo "docs: $1 missing"; exit 1; }
  grep -q "$2" "$html/$1" || { echo "docs: \"$2\" not in $1"; exit 1; }
}
check index.html "qxdrivers"
check driver_8h.html "the bookkeeping every implementation shares"
check classQX3D_1_1IDriver.html "Registers the driver"
check classQXSOUND_1_1ISoundDriver.html "slot 0"
echo "docs: $(ls "$html" | wc -l) files, no warning"
