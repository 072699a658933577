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
    """The arcs in degrees (longitude, latitude)."""
    sx, sy = topo["transform"]["scale"]
    tx, ty = topo["transform"]["translate"]
    arcs = []
    for arc in topo["arcs"]:
        x = y = 0
        points = []
        for dx, dy in arc:
            x += dx
            y += dy
            points.append((x * sx + tx, y * sy + ty))
        arcs.append(points)
    return arcs


def clip_longitudes(ring, west, east):
    """Sutherland-Hodgman against west <= longitude <= east."""
    for inside, cross in ((lambda p: p[0] >= west, west), (lambda p: p[0] <= east, east)):
        if not ring:
            break
        out = []
        previous = ring[-1]
        for p in ring:
            if inside(p) != inside(previous):
                t = (cross - previous[0]) / (p[0] - previous[0])
                out.append((cross, previous[1] + t * (p[1] - previous[1])))
            if inside(p):
                out.append(p)
            previous = p
        ring = out
    return ring


def unwrap(points):
    """Longitudes made continuous across the antimeridian."""
    out = [points[0]]
    shift = 0.0
    for a, b in zip(points, points[1:]):
        if b[0] - a[0] > 180:
            shift -= 360
        elif b[0] - a[0] < -180:
            shift += 360
        out.append((b[0] + shift, b[1]))
    return out


def split_ring(ring):
    """A ring that crosses the antimeridian, as its pieces on both sides of it; a ring around
    a pole (Antarctica) stays as it is, its edge along the pole is the map's lower edge."""
    if not any(abs(b[0] - a[0]) > 180 for a, b in zip(ring, ring[1:])):
        return [ring]
    whole = unwrap(ring)
    if abs(whole[-1][0] - whole[0][0]) > 180:
        return [ring]
    pieces = []
    for shift in (0.0, 360.0, -360.0):
        piece = clip_longitudes([(x + shift, y) for x, y in whole], -180.0, 180.0)
        if len(piece) >= 3:
            pieces.append(piece)
    return pieces


def split_line(line):
    """A line cut where it jumps across the antimeridian."""
    lines = [[line[0]]]
    for a, b in zip(line, line[1:]):
        if abs(b[0] - a[0]) > 180:
            lines.append([])
        lines[-1].append(b)
    return [l for l in lines if len(l) >= 2]


def projected(points):
    out = []
    for lon, lat in points:
        p = project(lon, lat)
        if not out or out[-1] != p:
            out.append(p)
    return out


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
            rings = []
            for r in polygon:
                for piece in split_ring(ring_points(arcs, r)):
                    piece = simplify(projected(piece), tolerance)
                    if len(piece) >= 3:
                        rings.append(piece)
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
            for piece in split_line(arcs[index]):
                line = simplify(projected(piece), tolerance)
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
