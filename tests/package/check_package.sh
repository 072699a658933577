#!/usr/bin/env bash
# Packs the built program with scripts/package into a scratch folder and reads the release
# back: what a user unpacks, a program without debug information that names its debug file,
# and that file with the debug information.
# usage: check_package.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
src=$1
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
checks=0
check() {  # check DESCRIPTION COMMAND...
  local what=$1
  shift
  checks=$((checks + 1))
  if "$@" >/dev/null 2>&1; then echo "ok   $what"; else echo "FAIL: $what"; failures=$((failures + 1)); fi
}

BUILD_DIR=$build "$src/scripts/package" --no-build --out "$work/out" || { echo "FAIL: scripts/package"; echo "0 passed, 1 failed"; exit 1; }
version=$(sed -n 's/^[[:space:]]*IDS_APP_VERSION "Halvern V\([0-9.]*\)"$/\1/p' "$src/resources/halvern.rc")
zipfile=$work/out/Halvern-$version.zip
debugzip=$work/out/Halvern-$version-debug.zip
check "the release is named with the version $version" test -s "$zipfile"
check "the debug information has a zip of its own" test -s "$debugzip"

listing=$(unzip -Z1 "$zipfile")
for entry in Halvern.exe HLVDEU.DLL WORLD.MAP POI/ Sound/ Sound/GeoCache.wav Demo/demo-walk.nmea Demo/demo-caches.gpx \
             Halvern_UserManual.pdf Halvern_Benutzerhandbuch.pdf Halvern_UserManual.html Halvern_Benutzerhandbuch.html \
             LICENSE.txt README.txt; do
  check "the release holds $entry" grep -qxF "Halvern-$version/$entry" <<<"$listing"
done

unzip -q "$zipfile" -d "$work/release"
unzip -q "$debugzip" -d "$work/debug"
objdump=x86_64-w64-mingw32-objdump
exe=$work/release/Halvern-$version/Halvern.exe
sections=$($objdump -h "$exe")
check "the program carries no debug information" bash -c '! grep -q "\.debug_" <<<"$1"' _ "$sections"
check "the program names its debug file" bash -c 'x86_64-w64-mingw32-objcopy --dump-section .gnu_debuglink="$2/link" "$1" && grep -q "Halvern.exe.debug" "$2/link"' _ "$exe" "$work"
check "the debug file holds the debug information" bash -c "$objdump -h '$work/debug/Halvern.exe.debug' | grep -q '\.debug_info'"
check "the program is much smaller than the built one" test "$(stat -c %s "$exe")" -lt "$(( $(stat -c %s "$build/bin/Halvern.exe") / 4 ))"
check "the read-me has Windows line ends" grep -q $'\r$' "$work/release/Halvern-$version/README.txt"

echo "$((checks - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
