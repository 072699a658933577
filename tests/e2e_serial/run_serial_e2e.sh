#!/usr/bin/env bash
# Usage: run_serial_e2e.sh TEST_EXE NMEASIM_EXE BUILD_DIR
set -euo pipefail
test_exe=$1
sim_exe=$2
build=$3
top=$(cd "$(dirname "$0")/../.." && pwd)
work=$build/e2e_serial
mkdir -p "$work"
rm -f "$work/gps" "$work/sim"

# A prefix of its own: the COM port mapping must not leak into other tests.
. "$top/scripts/wine-env" "$build/wineprefix-serial"
halvern_prefix_ready

socat pty,raw,echo=0,link="$work/gps" pty,raw,echo=0,link="$work/sim" 2>"$work/socat.log" &
socat_pid=$!
cleanup() {
  kill "$socat_pid" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
}
trap cleanup EXIT
halvern_wait_links "$work/socat.log" "$work/gps" "$work/sim"
gps_pty=$(readlink -f "$work/gps")
sim_pty=$(readlink -f "$work/sim")
echo "run_serial_e2e: COM6 = $gps_pty, COM7 = $sim_pty"

cat > "$work/ports.reg" <<REG
REGEDIT4

[HKEY_LOCAL_MACHINE\\Software\\Wine\\Ports]
"COM6"="$gps_pty"
"COM7"="$sim_pty"
REG
halvern_import_reg "$work/ports.reg"

export HALVERN_NMEASIM
HALVERN_NMEASIM=$(winepath -w "$sim_exe" 2>/dev/null)
wine "$test_exe"
