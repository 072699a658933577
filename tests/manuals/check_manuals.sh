#!/usr/bin/env bash
# Reads the built manuals back: every named destination that the context help opens is in
# each PDF, lands on the page that carries that topic's numbered heading, and the German
# manual's umlauts come out as text; the pictures are there when the build drew them.
# usage: check_manuals.sh BIN_DIR MANUAL_SOURCE_DIR
set -uo pipefail
bin=$1
src=$2
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The help table's destinations and the one that only the manuals' cross references use.
destinations=(installation trackingview profileview roadbookview geocachingview satellitesview
              nmeaview options gpssettings manager georeferencing destinationguide time2pos
              enterpos mvv mvg tourrecording tourplanning addingpoi)

check_manual() {
  local pdf=$1 source=$2
  echo "== $(basename "$pdf") from $(basename "$source")"
  [ -s "$pdf" ] || { fail "$pdf is missing"; return; }
  local dests
  dests=$(pdfinfo -dests "$pdf") || { fail "pdfinfo cannot read $pdf"; return; }
  local name page heading text
  for name in "${destinations[@]}"; do
    page=$(awk -v n="\"$name\"" '$NF == n { print $1; exit }' <<<"$dests")
    if [ -z "$page" ]; then
      fail "$pdf has no named destination $name"
      continue
    fi
    heading=$(sed -n "s/^\.TOPIC $name \"\(.*\)\"\$/\1/p" "$source")
    if [ -z "$heading" ]; then
      fail "$source has no topic $name"
      continue
    fi
    text=$(pdftotext -enc UTF-8 -f "$page" -l "$page" "$pdf" -)
    if grep -qxE "[0-9]+\.[[:space:]]+$(sed 's/[][\.*^$?+(){}|/]/\\&/g' <<<"$heading")" <<<"$text"; then
      echo "ok   $name -> page $page \"$heading\""
    else
      fail "$name lands on page $page, which has no heading \"$heading\""
    fi
  done
}

check_manual "$bin/Halvern_UserManual.pdf" "$src/en.ms"
check_manual "$bin/Halvern_Benutzerhandbuch.pdf" "$src/de.ms"

# Where the build could draw them, each manual shows the two pictures of the program's views.

extra=0
if [ "$(cat "$bin/../manual/pictures.stamp" 2>/dev/null)" = 1 ]; then
  extra=2
  for pdf in "$bin/Halvern_UserManual.pdf" "$bin/Halvern_Benutzerhandbuch.pdf"; do
    images=$(pdfimages -list "$pdf" 2>/dev/null | awk 'NR > 2' | wc -l)
    if [ "$images" -ge 2 ]; then
      echo "ok   $(basename "$pdf") shows $images pictures"
    else
      fail "$(basename "$pdf") shows $images pictures, not the two of the views"
    fi
  done
else
  echo "note: the build drew no pictures for the manuals"
fi

# Lines joined: a phrase may be broken across two.
german=$(pdftotext -enc UTF-8 "$bin/Halvern_Benutzerhandbuch.pdf" - 2>/dev/null | tr "\n" " ")
for word in "Empfänger" "Höhenunterschied" "Zielführung" "schließen" "Menü" "GeoCache hinzufügen" "Kurs über Grund"; do
  if grep -qF -- "$word" <<<"$german"; then
    echo "ok   German text has \"$word\""
  else
    fail "the German manual's text lacks \"$word\""
  fi
done

passed=$(( ${#destinations[@]} * 2 + 7 + extra - failures ))
echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
