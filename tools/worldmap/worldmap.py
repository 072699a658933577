#!/usr/bin/env python3
"""Writes WORLD.MAP (the program's world map) from the TopoJSON files of the npm package
world-atlas (Natural Earth). Usage: worldmap.py <world-atlas folder> <output file>

Land polygons and the borders between countries (arcs that two countries share), projected
to Web Mercator integers (2^30 per world side) and delta coded; see ARCHITECTURE.md."""
import json
import math
import os
import struct
import sys

UNITS = 1 << 30
MAX_LAT = 85.05112877980659
# (file scale, first zoom level, tolerance in world units: a fraction of a pixel at the
# deepest zoom the level is drawn at before the next takes over)
LEVELS = [("110m", 0, UNITS / (256 << 3) / 2), ("50m", 3, UNITS / (256 << 6) / 2),
          ("10m", 6, UNITS / (256 << 12) / 2)]


def project(lon, lat):
    lat = max(-MAX_LAT, min(MAX_LAT, lat))
    x = (lon + 180.0) / 360.0
    r = math.radians(lat)
    y = (1.0 - math.log(math.tan(r) + 1.0 / math.cos(r)) / math.pi) / 2.0
    clamp = lambda v: max(0, min(UNITS, int(round(v * UNITS))))
    return clamp(x), clamp(y)


def decode_arcs(topo):
    sx, sy = topo["transform"]["scale"]
    tx, ty = topo["transform"]["translate"]
    arcs = []
    for arc in topo["arcs"]:
        x = y = 0
        points = []
        for dx, dy in arc:
            x += dx
            y += dy
            points.append(project(x * sx + tx, y * sy + ty))
        arcs.append(points)
    return arcs


def ring_points(arcs, indexes):
    ring = []
    for i in indexes:
        arc = arcs[i] if i >= 0 else arcs[~i][::-1]
        ring.extend(arc if not ring else arc[1:])
    return ring


def simplify(points, tolerance):
    """Drops points nearer than the tolerance to the last one kept (the ends stay)."""
    if len(points) < 3:
        return points
    kept = [points[0]]
    for p in points[1:-1]:
        q = kept[-1]
        if abs(p[0] - q[0]) > tolerance or abs(p[1] - q[1]) > tolerance:
            kept.append(p)
    kept.append(points[-1])
    return kept


def polygons(geometry):
    if geometry.get("type") == "Polygon":
        return [geometry["arcs"]]
    if geometry.get("type") == "MultiPolygon":
        return geometry["arcs"]
    return []


def zigzag(v):
    return v * 2 if v >= 0 else -v * 2 - 1


def varint(v, out):
    while v >= 0x80:
        out.append((v & 0x7F) | 0x80)
        v >>= 7
    out.append(v)


def encode_shape(kind, rings, out):
    out.append(kind)
    varint(len(rings), out)
    x = y = 0
    for ring in rings:
        varint(len(ring), out)
        for px, py in ring:
            varint(zigzag(px - x), out)
            varint(zigzag(py - y), out)
            x, y = px, py


def level_bytes(topo, tolerance):
    arcs = decode_arcs(topo)
    out = bytearray()
    shapes = 0
    for geometry in topo["objects"]["land"]["geometries"]:
        for polygon in polygons(geometry):
            rings = [simplify(ring_points(arcs, r), tolerance) for r in polygon]
            rings = [r for r in rings if len(r) >= 3]
            if rings:
                encode_shape(1, rings, out)
                shapes += 1
    owners = {}
    for n, geometry in enumerate(topo["objects"]["countries"]["geometries"]):
        for polygon in polygons(geometry):
            for ring in polygon:
                for i in ring:
                    owners.setdefault(i if i >= 0 else ~i, set()).add(n)
    for index in sorted(owners):
        if len(owners[index]) > 1:
            line = simplify(arcs[index], tolerance)
            if len(line) >= 2:
                encode_shape(2, [line], out)
                shapes += 1
    return bytes(out), shapes


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    source, target = sys.argv[1], sys.argv[2]
    levels = []
    for scale, zoom, tolerance in LEVELS:
        with open(os.path.join(source, "countries-%s.json" % scale), encoding="utf-8") as f:
            data, shapes = level_bytes(json.load(f), tolerance)
        levels.append((zoom, int(scale[:-1]), data, shapes))
    header_size = 16 + 16 * len(levels)
    offset = header_size
    directory = bytearray()
    for zoom, scale, data, shapes in levels:
        directory += struct.pack("<BBHIII", zoom, scale, 0, offset, len(data), shapes)
        offset += len(data)
    header = b"HWMP" + struct.pack("<HHII", 1, len(levels), offset, 0)
    tmp = target + ".tmp"
    with open(tmp, "wb") as f:
        f.write(header + directory)
        for level in levels:
            f.write(level[2])
    os.replace(tmp, target)


if __name__ == "__main__":
    main()
