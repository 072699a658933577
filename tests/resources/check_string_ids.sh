#!/usr/bin/env bash
# No two strings share an id: the resource compiler takes both without a word, and one of the
# texts is then never shown (a message would read another one's text).
#   check_string_ids.sh resources/ids/strings.h
set -uo pipefail
twice=$(awk '$1 == "#define" && $2 ~ /^IDS_/ { print $3 }' "$1" | sort | uniq -d)
if [ -n "$twice" ]; then
  for id in $twice; do
    echo "FAIL: string id $id is used by $(awk -v id="$id" '$1 == "#define" && $3 == id { printf "%s ", $2 }' "$1")"
  done
  exit 1
fi
echo "ok   $(awk '$1 == "#define" && $2 ~ /^IDS_/' "$1" | wc -l) string ids, each once"
