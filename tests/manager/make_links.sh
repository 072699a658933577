#!/usr/bin/env bash
# Host symbolic links for the manager tests: Wine shows them as reparse-point folders but
# cannot make links itself. The tests fill the folders; they find the links ready here.
set -eu
root="$1/drive_c/halvern_links"
rm -rf "$root"
mkdir -p "$root/rows/Data" "$root/rows/Elsewhere/target" "$root/loop/lists" "$root/loop/elsewhere"
ln -s "$root/rows/Elsewhere/target" "$root/rows/Data/Link"
ln -s "$root/loop/lists" "$root/loop/lists/again"
ln -s "$root/loop/elsewhere" "$root/loop/lists/alias"
