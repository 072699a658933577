#!/usr/bin/env python3
"""Draws Halvern's own bitmaps and icons and writes them under resources/images/.

Run by a developer after changing a drawing; the output is committed:
    python3 tools/resgen/resgen.py [output folder]
Only the standard library is used. Every picture is drawn from simple shapes here.

Background of every bitmap is silver RGB(192, 192, 192): the toolbar, the symbol
picker and the push-pin draw it transparent.
"""
import math
import os
import struct
import sys

SILVER = (192, 192, 192)
WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
DARK = (64, 64, 64)
GREY = (128, 128, 128)
RED = (200, 0, 0)
GREEN = (0, 128, 0)
DKGREEN = (0, 80, 0)
OLIVE = (96, 112, 48)
DKOLIVE = (64, 76, 32)
BLUE = (0, 64, 192)
SKY = (96, 160, 224)
YELLOW = (255, 224, 0)
BROWN = (140, 90, 40)
ORANGE = (240, 140, 0)


class Canvas:
    def __init__(self, w, h, bg=SILVER):
        self.w, self.h = w, h
        self.px = [[bg] * w for _ in range(h)]

    def set(self, x, y, c):
        x, y = int(x), int(y)
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c):
        """Filled rectangle, inclusive corners."""
        for y in range(max(0, y0), min(self.h, y1 + 1)):
            for x in range(max(0, x0), min(self.w, x1 + 1)):
                self.px[y][x] = c

    def frame(self, x0, y0, x1, y1, c):
        self.line(x0, y0, x1, y0, c)
        self.line(x1, y0, x1, y1, c)
        self.line(x1, y1, x0, y1, c)
        self.line(x0, y1, x0, y0, c)

    def line(self, x0, y0, x1, y1, c, width=1):
        n = int(max(abs(x1 - x0), abs(y1 - y0)) * 2) + 1
        r = (width - 1) / 2.0
        for i in range(n + 1):
            t = i / n
            x = x0 + (x1 - x0) * t
            y = y0 + (y1 - y0) * t
            if width <= 1:
                self.set(round(x), round(y), c)
            else:
                self.disc(x, y, r, c)

    def disc(self, cx, cy, r, c):
        for y in range(int(cy - r - 1), int(cy + r + 2)):
            for x in range(int(cx - r - 1), int(cx + r + 2)):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r + 0.25:
                    self.set(x, y, c)

    def ring(self, cx, cy, r, c, width=1.0):
        for y in range(int(cy - r - 2), int(cy + r + 3)):
            for x in range(int(cx - r - 2), int(cx + r + 3)):
                d = math.hypot(x - cx, y - cy)
                if r - width / 2 <= d <= r + width / 2:
                    self.set(x, y, c)

    def polygon(self, pts, c):
        ys = [p[1] for p in pts]
        for y in range(int(min(ys)), int(max(ys)) + 1):
            yc = y + 0.5
            xs = []
            for i in range(len(pts)):
                (xa, ya), (xb, yb) = pts[i], pts[(i + 1) % len(pts)]
                if (ya <= yc < yb) or (yb <= yc < ya):
                    xs.append(xa + (yc - ya) * (xb - xa) / (yb - ya))
            xs.sort()
            for j in range(0, len(xs) - 1, 2):
                for x in range(int(math.ceil(xs[j] - 0.5)), int(math.floor(xs[j + 1] - 0.5)) + 1):
                    self.set(x, y, c)

    def blit(self, other, ox, oy, key=None):
        for y in range(other.h):
            for x in range(other.w):
                c = other.px[y][x]
                if key is None or c != key:
                    self.set(ox + x, oy + y, c)

    def scaled(self, f):
        out = Canvas(self.w * f, self.h * f)
        for y in range(out.h):
            for x in range(out.w):
                out.px[y][x] = self.px[y // f][x // f]
        return out


# --- file writers -------------------------------------------------------------------------

def bmp_bytes(cv):
    """An 8-bit palettised BMP when the picture has at most 256 colours, else 24-bit."""
    colours = sorted({c for row in cv.px for c in row})
    if len(colours) <= 256:
        index = {c: i for i, c in enumerate(colours)}
        stride = (cv.w + 3) & ~3
        pal = b"".join(struct.pack("<BBBB", c[2], c[1], c[0], 0) for c in colours)
        rows = []
        for y in range(cv.h - 1, -1, -1):
            row = bytes(index[c] for c in cv.px[y])
            rows.append(row + b"\0" * (stride - cv.w))
        bits, bpp, ncol = b"".join(rows), 8, len(colours)
    else:
        stride = (cv.w * 3 + 3) & ~3
        rows = []
        for y in range(cv.h - 1, -1, -1):
            row = b"".join(struct.pack("<BBB", c[2], c[1], c[0]) for c in cv.px[y])
            rows.append(row + b"\0" * (stride - cv.w * 3))
        pal, bits, bpp, ncol = b"", b"".join(rows), 24, 0
    info = struct.pack("<IiiHHIIiiII", 40, cv.w, cv.h, 1, bpp, 0, len(bits), 2835, 2835, ncol, 0)
    off = 14 + len(info) + len(pal)
    head = struct.pack("<2sIHHI", b"BM", off + len(bits), 0, 0, off)
    return head + info + pal + bits


def ico_bytes(images, key=SILVER):
    """An icon file with one 32-bit image (with AND mask) per canvas; `key` is transparent."""
    blobs = []
    for cv in images:
        xor = []
        mask = []
        mstride = ((cv.w + 31) // 32) * 4
        for y in range(cv.h - 1, -1, -1):
            mrow = bytearray(mstride)
            for x, c in enumerate(cv.px[y]):
                if c == key:
                    xor.append(b"\0\0\0\0")
                    mrow[x // 8] |= 0x80 >> (x % 8)
                else:
                    xor.append(struct.pack("<BBBB", c[2], c[1], c[0], 255))
            mask.append(bytes(mrow))
        info = struct.pack("<IiiHHIIiiII", 40, cv.w, cv.h * 2, 1, 32, 0, 0, 0, 0, 0, 0)
        blobs.append(info + b"".join(xor) + b"".join(mask))
    out = struct.pack("<HHH", 0, 1, len(images))
    off = 6 + 16 * len(images)
    for cv, blob in zip(images, blobs):
        out += struct.pack("<BBBBHHII", cv.w % 256, cv.h % 256, 0, 0, 1, 32, len(blob), off)
        off += len(blob)
    return out + b"".join(blobs)


# --- drawings -----------------------------------------------------------------------------

def compass_icon(size, face, needle):
    cv = Canvas(size, size)
    s = size / 32.0
    c = (size - 1) / 2.0
    cv.disc(c, c, 15 * s, face)
    cv.ring(c, c, 14.5 * s, DARK, max(1.0, 1.2 * s))
    cv.disc(c, c, 11 * s, WHITE)
    # needle pointing to the upper right, north half coloured
    a = math.radians(-50)
    dx, dy = math.cos(a), math.sin(a)
    px, py = -dy, dx
    tip = (c + dx * 10 * s, c + dy * 10 * s)
    tail = (c - dx * 10 * s, c - dy * 10 * s)
    l = (c + px * 3.2 * s, c + py * 3.2 * s)
    r = (c - px * 3.2 * s, c - py * 3.2 * s)
    cv.polygon([tip, l, r], needle)
    cv.polygon([tail, r, l], GREY)
    cv.disc(c, c, max(0.8, 1.3 * s), DARK)
    return cv


def glyph(i):
    """Toolbar picture i of bitmap 135 (16 x 16)."""
    g = Canvas(16, 16)
    if i == 0:    # tracking: a trail of dots to a position arrow
        for x, y in ((2, 13), (4, 11), (6, 10), (8, 8)):
            g.rect(x, y, x, y, BLUE)
        g.polygon([(14, 2), (9, 12), (10, 7), (5, 6)], RED)
    elif i == 1:  # profile: a mountain outline
        g.polygon([(0, 14), (5, 5), (8, 9), (11, 3), (15, 14)], BROWN)
        g.line(0, 14, 15, 14, DARK)
    elif i == 2:  # roadbook: a list with bullets
        for y in (3, 7, 11):
            g.rect(2, y, 3, y + 1, RED)
            g.line(5, y, 13, y, DARK)
            g.line(5, y + 1, 11, y + 1, GREY)
    elif i == 3:  # geocaching: a box with a lid
        g.rect(2, 6, 13, 13, OLIVE)
        g.rect(1, 4, 14, 6, DKOLIVE)
        g.rect(7, 7, 8, 9, YELLOW)
    elif i == 4:  # satellites: a body with two panels
        g.rect(6, 6, 9, 9, DARK)
        g.rect(1, 6, 4, 9, BLUE)
        g.rect(11, 6, 14, 9, BLUE)
        g.line(4, 7, 6, 7, GREY)
        g.line(9, 7, 11, 7, GREY)
    elif i == 5:  # NMEA: lines of text on paper
        g.rect(2, 1, 13, 14, WHITE)
        g.frame(2, 1, 13, 14, DARK)
        for y in (4, 7, 10):
            g.line(4, y, 11, y, BLUE)
    elif i == 6:  # options: a cog
        for k in range(8):
            a = k * math.pi / 4
            g.disc(7.5 + 5.5 * math.cos(a), 7.5 + 5.5 * math.sin(a), 1.5, GREY)
        g.disc(7.5, 7.5, 5, GREY)
        g.disc(7.5, 7.5, 2, SILVER)
    elif i == 7:  # info: an i in a circle
        g.disc(7.5, 7.5, 7, BLUE)
        g.rect(7, 3, 8, 4, WHITE)
        g.rect(7, 6, 8, 12, WHITE)
    elif i == 8:  # exit: a door with an arrow
        g.rect(3, 1, 10, 14, BROWN)
        g.rect(8, 7, 8, 8, YELLOW)
        g.line(9, 11, 15, 11, RED)
        g.polygon([(15, 11), (12, 8), (12, 14)], RED)
    elif i == 9:  # import: an arrow into a tray
        g.rect(1, 11, 14, 14, DARK)
        g.rect(6, 1, 9, 6, GREEN)
        g.polygon([(3, 6), (12, 6), (7.5, 11)], GREEN)
    elif i == 10:  # export: an arrow out of a tray
        g.rect(1, 11, 14, 14, DARK)
        g.rect(6, 5, 9, 10, ORANGE)
        g.polygon([(3, 6), (12, 6), (7.5, 1)], ORANGE)
    elif i == 11:  # new list: a page with a green plus
        g.rect(2, 1, 11, 14, WHITE)
        g.frame(2, 1, 11, 14, DARK)
        g.rect(9, 9, 15, 11, GREEN)
        g.rect(11, 7, 13, 13, GREEN)
    elif i == 12:  # open list: a folder
        g.rect(1, 3, 6, 5, YELLOW)
        g.rect(1, 5, 14, 13, YELLOW)
        g.frame(1, 5, 14, 13, BROWN)
    elif i == 13:  # close list: a page with a red cross over its corner
        g.rect(1, 1, 10, 14, WHITE)
        g.frame(1, 1, 10, 14, DARK)
        for y in (4, 7, 10):
            g.line(3, y, 8, y, GREY)
        for d in range(7):
            for w in (0, 1):
                g.set(8 + d + w, 8 + d, RED)
                g.set(14 - d - w, 8 + d, RED)
    elif i == 14:  # manager: a small folder tree
        g.line(3, 3, 3, 12, DARK)
        g.line(3, 7, 7, 7, DARK)
        g.line(3, 12, 7, 12, DARK)
        g.rect(1, 1, 5, 4, YELLOW)
        g.rect(8, 5, 13, 8, YELLOW)
        g.rect(8, 10, 13, 13, WHITE)
        g.frame(8, 10, 13, 13, DARK)
    elif i == 15:  # destination: a flag
        g.line(3, 1, 3, 14, DARK)
        g.polygon([(4, 1), (13, 4), (4, 8)], RED)
    elif i == 16:  # pin
        g.disc(9, 5, 4, RED)
        g.line(7, 8, 2, 14, DARK)
    elif i == 17:  # clock
        g.disc(7.5, 7.5, 7, WHITE)
        g.ring(7.5, 7.5, 6.5, DARK)
        g.line(7.5, 7.5, 7.5, 3, DARK)
        g.line(7.5, 7.5, 11, 8, DARK)
    elif i == 18:  # help: a question mark
        g.disc(7.5, 7.5, 7, GREEN)
        for x, y in ((5, 5), (6, 3), (8, 3), (10, 4), (10, 6), (9, 7), (8, 8), (8, 9)):
            g.rect(x, y, x + 1, y + 1, WHITE)
        g.rect(7, 11, 8, 12, WHITE)
    return g


def toolbar_strip(cell_w):
    n = 19
    cv = Canvas(cell_w * n, 16)
    for i in range(n):
        cv.blit(glyph(i), i * cell_w + (cell_w - 16) // 2, 0)
    return cv


def dim_bitmap(checked):
    """The "Dim" menu item's picture: a lamp, darkened when the dim level is active."""
    cv = Canvas(20, 20)
    bulb = (150, 140, 60) if checked else YELLOW
    cv.disc(9.5, 8, 6, bulb)
    cv.ring(9.5, 8, 6, DARK)
    cv.rect(7, 14, 12, 17, GREY)
    cv.line(7, 15, 12, 15, DARK)
    if not checked:
        for a in range(0, 360, 45):
            r = math.radians(a)
            if 200 < a < 340:
                continue
            cv.set(9.5 + 8.5 * math.cos(r), 8 - 8.5 * math.sin(r), ORANGE)
    return cv


def geocache_symbol():
    """Bitmap 240: the built-in GeoCache symbol, 64 x 64."""
    cv = Canvas(64, 64)
    cv.rect(8, 22, 55, 56, OLIVE)
    cv.frame(8, 22, 55, 56, DKOLIVE)
    cv.rect(5, 14, 58, 24, DKOLIVE)
    cv.rect(26, 8, 37, 14, DARK)
    cv.rect(28, 10, 35, 14, SILVER)
    cv.rect(28, 26, 35, 34, GREY)
    # a question mark on the side
    for x, y in ((26, 40), (27, 38), (30, 37), (34, 38), (36, 40), (35, 43), (32, 45), (31, 47)):
        cv.disc(x, y, 1.6, YELLOW)
    cv.disc(31, 52, 1.8, YELLOW)
    return cv


def push_pin():
    """Bitmap 243: the push-pin of the compass view, 64 x 64, silver transparent."""
    cv = Canvas(64, 64)
    cv.line(26, 36, 6, 58, GREY, 3)
    cv.line(26, 36, 6, 58, DARK, 1)
    cv.polygon([(20, 30), (34, 44), (44, 28), (36, 20)], (160, 0, 0))
    cv.disc(42, 22, 13, RED)
    cv.disc(38, 18, 4, (255, 140, 140))
    return cv


def splash():
    """Bitmap 260: the start picture, 500 x 440; the title is drawn over the top band."""
    w, h = 500, 440
    cv = Canvas(w, h)
    # sky in bands, light at the top where the title goes
    for y in range(0, 260):
        t = y / 260.0
        c = (int(235 - 110 * t) // 8 * 8, int(242 - 70 * t) // 8 * 8, 248)
        cv.rect(0, y, w - 1, y, c)
    # hills
    far = [(0, 250)] + [(x, 220 - 30 * math.sin(x / 70.0) - 12 * math.sin(x / 23.0)) for x in range(0, w + 1, 10)] + [(w, 250)]
    cv.polygon(far + [(w, h), (0, h)], (120, 160, 110))
    near = [(x, 300 - 25 * math.sin(x / 90.0 + 1.0)) for x in range(0, w + 1, 10)]
    cv.polygon(near + [(w, h), (0, h)], (70, 130, 60))
    cv.rect(0, 400, w - 1, h - 1, (60, 110, 50))
    # a dotted path up to the cache
    pts = [(60, 430), (120, 390), (200, 370), (260, 335), (330, 320), (380, 300)]
    for (xa, ya), (xb, yb) in zip(pts, pts[1:]):
        n = int(math.hypot(xb - xa, yb - ya) / 12)
        for k in range(n):
            t = k / n
            cv.disc(xa + (xb - xa) * t, ya + (yb - ya) * t, 3, (230, 220, 170))
    # the cache box
    cv.rect(370, 270, 420, 300, OLIVE)
    cv.frame(370, 270, 420, 300, DKOLIVE)
    cv.rect(366, 262, 424, 271, DKOLIVE)
    # a large compass over the sky
    cx, cy, r = 150, 150, 70
    cv.disc(cx, cy, r + 6, DARK)
    cv.disc(cx, cy, r, WHITE)
    for k in range(16):
        a = k * math.pi / 8
        l = 14 if k % 4 == 0 else 7
        cv.line(cx + (r - l) * math.cos(a), cy + (r - l) * math.sin(a),
                cx + (r - 2) * math.cos(a), cy + (r - 2) * math.sin(a), DARK, 2)
    a = math.radians(-50)
    dx, dy = math.cos(a), math.sin(a)
    px, py = -dy, dx
    tip = (cx + dx * 58, cy + dy * 58)
    tail = (cx - dx * 58, cy - dy * 58)
    lft = (cx + px * 14, cy + py * 14)
    rgt = (cx - px * 14, cy - py * 14)
    cv.polygon([tip, lft, rgt], RED)
    cv.polygon([tail, rgt, lft], GREY)
    cv.disc(cx, cy, 5, DARK)
    return cv


# Colours of the tour palette, in colour-index order.
PALETTE = [(255, 0, 0), (0, 0, 0), (255, 255, 0), (0, 255, 0), (0, 255, 255), (255, 0, 255), (0, 0, 255)]


def map_picture(g, crossed):
    g.rect(1, 2, 14, 12, (230, 220, 170))
    g.frame(1, 2, 14, 12, BROWN)
    g.line(2, 9, 6, 5, BLUE)
    g.line(6, 5, 10, 8, BLUE)
    g.line(10, 8, 13, 4, BLUE)
    g.rect(4, 8, 5, 9, GREEN)
    g.rect(10, 4, 11, 5, GREEN)
    if crossed:
        g.line(1, 1, 14, 13, RED, 2)
        g.line(14, 1, 1, 13, RED, 2)


def tree_picture(i):
    """Picture i of the manager tree's normal images (16 x 15)."""
    g = Canvas(16, 15)
    if i == 0:    # open folder
        g.rect(1, 2, 6, 3, YELLOW)
        g.rect(1, 3, 13, 12, (200, 170, 0))
        g.polygon([(3, 6), (15, 6), (13, 12), (1, 12)], YELLOW)
        g.frame(1, 3, 13, 12, BROWN)
    elif i == 1:  # closed folder
        g.rect(1, 2, 6, 3, YELLOW)
        g.rect(1, 4, 14, 12, YELLOW)
        g.frame(1, 4, 14, 12, BROWN)
    elif i == 2:  # drive
        g.rect(1, 5, 14, 11, GREY)
        g.frame(1, 5, 14, 11, DARK)
        g.rect(11, 8, 12, 9, GREEN)
    elif i == 3:  # POI file: a page with a pin
        g.rect(3, 1, 12, 13, WHITE)
        g.frame(3, 1, 12, 13, DARK)
        g.disc(8, 6, 2.5, RED)
        g.line(8, 8, 8, 11, DARK)
    elif i == 4:  # document: a cache list or tour
        g.rect(3, 1, 12, 13, WHITE)
        g.frame(3, 1, 12, 13, DARK)
        for y in (4, 7, 10):
            g.line(5, y, 10, y, BLUE)
    elif 5 <= i <= 11:  # a letter T on a palette colour
        c = PALETTE[i - 5]
        g.rect(1, 1, 14, 13, c)
        g.frame(1, 1, 14, 13, DARK if c != (0, 0, 0) else GREY)
        ink = BLACK if sum(c) > 300 else WHITE
        g.rect(4, 3, 11, 4, ink)
        g.rect(7, 5, 8, 11, ink)
    elif i in (12, 13):  # a map whose file is missing
        map_picture(g, True)
    elif i == 14:  # world
        g.disc(7.5, 7, 6, SKY)
        g.polygon([(4, 3), (8, 4), (7, 8), (4, 9)], GREEN)
        g.polygon([(9, 7), (12, 6), (12, 10), (10, 11)], GREEN)
        g.ring(7.5, 7, 6, BLUE)
    elif i in (15, 16):  # a map
        map_picture(g, False)
    return g


def state_picture(i):
    """State image i of the manager tree: 0 empty, 1/2 box without/with tick, 3/4 greyed."""
    g = Canvas(16, 15)
    if i == 0:
        return g
    grey = i >= 3
    g.rect(2, 2, 13, 13, (224, 224, 224) if grey else WHITE)
    g.frame(2, 2, 13, 13, GREY if grey else DARK)
    if i in (2, 4):
        ink = GREY if grey else BLACK
        g.line(4, 7, 6, 10, ink, 2)
        g.line(6, 10, 11, 4, ink, 2)
    return g


def strip(pictures, scale):
    w = 16 * scale
    cv = Canvas(w * len(pictures), 15 * scale)
    for k, p in enumerate(pictures):
        cv.blit(p.scaled(scale) if scale > 1 else p, k * w, 0)
    return cv


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "resources", "images")
    os.makedirs(out, exist_ok=True)
    files = {
        "program.ico": ico_bytes([compass_icon(32, GREEN, RED), compass_icon(16, GREEN, RED)]),
        "view.ico": ico_bytes([compass_icon(32, BLUE, ORANGE), compass_icon(16, BLUE, ORANGE)]),
        "toolbar.bmp": bmp_bytes(toolbar_strip(16)),
        "toolbar_wide.bmp": bmp_bytes(toolbar_strip(32)),
        "dim.bmp": bmp_bytes(dim_bitmap(False)),
        "dim_on.bmp": bmp_bytes(dim_bitmap(True)),
        "geocache.bmp": bmp_bytes(geocache_symbol()),
        "pushpin.bmp": bmp_bytes(push_pin()),
        "splash.bmp": bmp_bytes(splash()),
        "tree.bmp": bmp_bytes(strip([tree_picture(i) for i in range(17)], 1)),
        "tree_large.bmp": bmp_bytes(strip([tree_picture(i) for i in range(17)], 2)),
        "tree_state.bmp": bmp_bytes(strip([state_picture(i) for i in range(5)], 1)),
        "tree_state_large.bmp": bmp_bytes(strip([state_picture(i) for i in range(5)], 2)),
    }
    for name, data in files.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
        print(f"{name}: {len(data)} bytes")


if __name__ == "__main__":
    main()
