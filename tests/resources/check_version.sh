#!/usr/bin/env bash
# String 261 is where the version is written; the manifest, which needs four numbers, and the
# manuals (set with string 261's version at build time) must not say another.
#   check_version.sh SOURCE_DIR
set -uo pipefail
src=$1
failures=0
version=$(sed -n 's/^[[:space:]]*IDS_APP_VERSION "Halvern V\([0-9.]*\)"$/\1/p' "$src/resources/halvern.rc")
german=$(sed -n 's/^[[:space:]]*IDS_APP_VERSION "Halvern V\([0-9.]*\)"$/\1/p' "$src/resources/de/halvern_de.rc")
# The program's own identity (the Common Controls dependency has a version too).
manifest=$(sed -n 's/.*assemblyIdentity[^>]*name="Torvane.Halvern"[^>]*version="\([0-9.]*\)".*/\1/p' "$src/resources/halvern.manifest")
[ -n "$version" ] || { echo "FAIL: no version in string 261"; exit 1; }
[ "$german" = "$version" ] || { echo "FAIL: the German string 261 says $german, the English one $version"; failures=$((failures + 1)); }
case "$manifest" in
  "$version" | "$version".0 | "$version".0.0) echo "ok   the manifest says $manifest" ;;
  *) echo "FAIL: the manifest says $manifest, string 261 $version"; failures=$((failures + 1)) ;;
esac
for manual in "$src"/docs/manual/*.ms; do
  if grep -nE '[0-9]+\.[0-9]+\.[0-9]+' "$manual" | grep -v '^[0-9]*:\.\\"' | grep -F "$version"; then
    echo "FAIL: $(basename "$manual") writes the version out instead of \\*[VERSION]"; failures=$((failures + 1))
  fi
done
echo "$failures failed"
[ "$failures" -eq 0 ]
