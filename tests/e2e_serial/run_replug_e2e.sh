#!/usr/bin/env bash
# Usage: run_replug_e2e.sh TEST_EXE NMEASIM_EXE BUILD_DIR
# The receiver's plug pulled and put back in, in a prefix of its own. COM6 (receiver) and COM7
# (simulator) are mapped to the links of a socat pty pair, not to its terminals, so that a new
# pair under the same links is the same ports again. The test asks for the replug with the file
# "unplug": the pair is ended (its links go with it), a new one is made and "unplugged" says
# so. The new pair makes its simulator link only once the receiver's end has been opened again,
# and "replugged" says that.
set -euo pipefail
test_exe=$1
sim_exe=$2
build=$3
top=$(cd "$(dirname "$0")/../.." && pwd)
work=$build/e2e_replug
mkdir -p "$work"
rm -f "$work/gps" "$work/sim" "$work/unplug" "$work/unplugged" "$work/replugged" "$work/socat.log"

. "$top/scripts/wine-env" "$build/wineprefix-replug"
halvern_prefix_ready

socat pty,raw,echo=0,link="$work/gps" pty,raw,echo=0,link="$work/sim" 2>>"$work/socat.log" &
socat_pid=$!
cleanup() {
  kill "$socat_pid" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
}
trap cleanup EXIT
halvern_wait_links "$work/socat.log" "$work/gps" "$work/sim"
echo "run_replug_e2e: COM6 = $work/gps, COM7 = $work/sim"

cat > "$work/ports.reg" <<REG
REGEDIT4

[HKEY_LOCAL_MACHINE\\Software\\Wine\\Ports]
"COM6"="$work/gps"
"COM7"="$work/sim"
REG
halvern_import_reg "$work/ports.reg"

export HALVERN_NMEASIM HALVERN_REPLUG
HALVERN_NMEASIM=$(winepath -w "$sim_exe" 2>/dev/null)
HALVERN_REPLUG=$(winepath -w "$work" 2>/dev/null)
wine "$test_exe" &
test_pid=$!
while [ ! -e "$work/unplug" ] && kill -0 "$test_pid" 2>/dev/null; do sleep 0.02; done
if [ -e "$work/unplug" ]; then
  kill "$socat_pid"
  wait "$socat_pid" || true
  rm -f "$work/gps" "$work/sim"
  socat pty,raw,echo=0,link="$work/gps",wait-slave pty,raw,echo=0,link="$work/sim" 2>>"$work/socat.log" &
  socat_pid=$!
  touch "$work/unplugged"
  echo "run_replug_e2e: the pair was replaced"
  # Wine sees no link to a terminal as a file: "replugged" says that it is there.
  while [ ! -e "$work/sim" ] && kill -0 "$test_pid" 2>/dev/null; do sleep 0.02; done
  [ -e "$work/sim" ] && touch "$work/replugged" && echo "run_replug_e2e: the receiver's end was opened again"
fi
wait "$test_pid"
