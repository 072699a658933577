#!/usr/bin/env bash
# Writes the UTM reference table used by tests/geo (utm_reference.txt beside this script).
#
# The values come from GeographicLib's GeoConvert (Debian package geographiclib-tools,
# installed by scripts/setup), an implementation independent of ours. Regenerate with
#     tests/data/utm/generate.sh
# and commit the new table together with any change of the point set below.
#
# Points: for every zone 1..60, 21 positions spread over the latitudes -80..84 with
# longitudes anywhere within 3 degrees of the zone's central meridian, plus a few
# fixed ones (central meridians, the equator, the band limits). A fixed linear
# congruential generator keeps the set the same on every run. Positions are chosen as
# whole units of 1e-8 radian, the way the program stores them, so the test converts
# exactly the position GeoConvert was given. GeoConvert gets the zone forced with -z
# (the zone of the plain 6-degree rule, without the Norway/Svalbard exceptions).
#
# Columns: latitude and longitude in 1e-8 rad, zone, hemisphere (n/s), easting and
# northing in metres with millimetres.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out="$here/utm_reference.txt"
command -v GeoConvert >/dev/null || { echo "GeoConvert not found (apt-get install geographiclib-tools)" >&2; exit 1; }

points=$(awk 'BEGIN {
    U = 1745329.2519943295; seed = 20261218
    # the fixed points: latitude, longitude in degrees
    n = split("0 3|0 -3|0.000001 2.999|-0.000001 -2.999|84 9|83.9999 -177|72 33|-80 -75|-79.9999 177|" \
              "-45 171|45 -171|60 5.5|-33.9 18.4|51.5 -0.1|64.1 -21.9|-54.8 -68.3|1 179.9|-1 -179.9", fixed, "|")
    for (i = 1; i <= n; i++) { split(fixed[i], p, " "); emit(p[1], p[2]) }
    for (zone = 1; zone <= 60; zone++) {
        cm = 6 * zone - 183
        for (k = 0; k < 21; k++) {
            lat = -80 + (k + rnd()) * 164 / 21
            lon = cm - 3 + 6 * rnd()
            if (lat > 84) lat = 84
            emit(lat, lon)
        }
    }
}
function rnd() { seed = (seed * 16807) % 2147483647; return seed / 2147483647 }
function trunc(x) { return x < 0 ? -int(-x) : int(x) }
function emit(lat, lon,   lu, ou, d, z) {
    lu = trunc(lat * U); ou = trunc(lon * U)
    d = ou / U
    z = d > 0 ? 31 + trunc(d / 6) : 30 - trunc(-d / 6)
    if (z < 1 || z > 60) return
    printf "%d %d %d %.12f %.12f\n", lu, ou, z, lu / U, d
}')

{
    echo "# UTM reference points from GeographicLib GeoConvert; regenerate with generate.sh beside this file."
    echo "# latitude_1e-8rad longitude_1e-8rad zone hemisphere easting_m northing_m"
    while read -r lu ou z lat lon; do
        r=$(echo "$lat $lon" | GeoConvert -u -z "$z" -p 3)
        read -r zh e n <<<"$r"
        printf '%s %s %d %s %s %s\n' "$lu" "$ou" "$z" "${zh: -1}" "$e" "$n"
    done <<<"$points"
} >"$out"
echo "wrote $(grep -vc '^#' "$out") points to $out"
