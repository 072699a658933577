#!/usr/bin/env bash
# The language that scripts/demo takes over from the user's prefix: found in the settings key
# whatever the case of its name, empty (English) counts as chosen, a value of another key or
# no value at all counts as nothing chosen.
#   check_demo_language.sh SOURCE_DIR
set -uo pipefail
. "$1/scripts/wine-env" /nonexistent
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
checks=0

# case NAME EXPECTED(|none) user.reg-BODY
case_of() {
  local name=$1 expected=$2 body=$3 got rc
  checks=$((checks + 1))
  mkdir -p "$work/$checks"
  printf 'WINE REGISTRY Version 2\n;; All keys relative to \\\\User\\\\S-1-5-21\n\n%b' "$body" > "$work/$checks/user.reg"
  got=$(halvern_stored_language "$work/$checks")
  rc=$?
  [ $rc -ne 0 ] && got=none
  if [ "$got" = "$expected" ]; then
    echo "ok   $name"
  else
    echo "FAIL: $name: got '$got', expected '$expected'"
    failures=$((failures + 1))
  fi
}

case_of "German chosen" DEU '[Software\\\\Torvane\\\\Halvern] 1700000000\n#time=1\n"COM Port"="COM6:"\n"LAN"="DEU"\n\n'
case_of "English chosen" "" '[SOFTWARE\\\\Torvane\\\\Halvern] 1700000000\n"LAN"=""\n\n'
case_of "another key's LAN" none '[Software\\\\Other] 1\n"LAN"="DEU"\n\n[Software\\\\Torvane\\\\Halvern] 2\n"cfg4"=dword:00000000\n\n'
case_of "no settings" none '[Software\\\\Wine] 1\n"Version"="win10"\n\n'
checks=$((checks + 1))
if halvern_stored_language "$work/missing" >/dev/null; then
  echo "FAIL: a prefix without user.reg has a language"; failures=$((failures + 1))
else
  echo "ok   no prefix yet"
fi
echo "$((checks - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
