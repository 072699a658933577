#!/usr/bin/env bash
# Usage: run_ports_e2e.sh TEST_EXE NMEASIM_EXE BUILD_DIR
# A prefix of its own whose serial-port map holds COM1 and COM3, each a pseudo-terminal
# that socat feeds from a file the test appends to (or the simulator writes); nothing is
# read from the ports' other side, so no further COM port shows up in the map. The map is
# made afresh each run; Wine adds the machine's own serial devices under free numbers,
# which the test takes out again.
set -euo pipefail
test_exe=$1
sim_exe=$2
build=$3
top=$(cd "$(dirname "$0")/../.." && pwd)
work=$build/e2e_ports
mkdir -p "$work"
rm -f "$work/com1" "$work/com3" "$work/socat.log"
: > "$work/feed1"
: > "$work/feed3"

. "$top/scripts/wine-env" "$build/wineprefix-ports"
halvern_prefix_ready

pids=()
for n in 1 3; do
  socat -u OPEN:"$work/feed$n",ignoreeof pty,raw,echo=0,link="$work/com$n" 2>>"$work/socat.log" &
  pids+=($!)
done
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wineserver -k 2>/dev/null || true
}
trap cleanup EXIT
halvern_wait_links "$work/socat.log" "$work/com1" "$work/com3"
com1=$(readlink -f "$work/com1")
com3=$(readlink -f "$work/com3")
echo "run_ports_e2e: COM1 = $com1, COM3 = $com3"

cat > "$work/ports.reg" <<REG
REGEDIT4

[-HKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\\SERIALCOMM]

[-HKEY_LOCAL_MACHINE\\Software\\Wine\\Ports]

[HKEY_LOCAL_MACHINE\\Software\\Wine\\Ports]
"COM1"="$com1"
"COM3"="$com3"
REG
halvern_import_reg "$work/ports.reg"

export HALVERN_NMEASIM HALVERN_FEED1 HALVERN_FEED3
HALVERN_NMEASIM=$(winepath -w "$sim_exe" 2>/dev/null)
HALVERN_FEED1=$(winepath -w "$work/feed1" 2>/dev/null)
HALVERN_FEED3=$(winepath -w "$work/feed3" 2>/dev/null)
wine "$test_exe"
