#!/usr/bin/env python3
"""Draws the POI symbols that ship with Halvern and writes them into a "POI" folder:
    python3 tools/poigen/poigen.py <output folder>
The build runs it into bin/POI/. Every symbol is a 32 x 32 bitmap on silver RGB(192, 192, 192),
which the picker and the views draw transparent; names are those of the point-type table
where one fits. "hotspot.txt" names the pixel that marks the position for the pin-shaped ones.
Only the standard library and the drawing helpers of tools/resgen are used.
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resgen"))
from resgen import (BLACK, BLUE, BROWN, DARK, DKGREEN, GREEN, GREY, ORANGE, RED, SKY,  # noqa: E402
                    WHITE, YELLOW, Canvas, bmp_bytes)

N = 32


def badge(colour):
    """A round badge with a dark rim, the base of most symbols."""
    cv = Canvas(N, N)
    cv.disc(15.5, 15.5, 14.5, colour)
    cv.ring(15.5, 15.5, 14.5, DARK)
    return cv


def bank():
    cv = badge((0, 96, 160))
    cv.polygon([(5, 12), (16, 5), (27, 12)], WHITE)
    for x in (8, 13, 18, 23):
        cv.rect(x, 13, x + 1, 22, WHITE)
    cv.rect(6, 23, 25, 25, WHITE)
    return cv


def hotel():
    cv = badge((40, 40, 140))
    cv.rect(7, 9, 9, 24, WHITE)          # bed head
    cv.rect(7, 18, 25, 20, WHITE)        # mattress
    cv.rect(23, 18, 25, 24, WHITE)       # foot
    cv.disc(13, 15, 2.2, WHITE)          # pillow / sleeper
    cv.rect(15, 14, 24, 17, WHITE)
    return cv


def essen():
    cv = badge((160, 60, 20))
    # fork
    cv.rect(10, 7, 10, 13, WHITE)
    cv.rect(12, 7, 12, 13, WHITE)
    cv.rect(14, 7, 14, 13, WHITE)
    cv.rect(10, 13, 14, 15, WHITE)
    cv.rect(11, 15, 13, 25, WHITE)
    # knife
    cv.polygon([(19, 6), (23, 8), (23, 16), (21, 16)], WHITE)
    cv.rect(20, 16, 22, 25, WHITE)
    return cv


def tanken():
    cv = badge((200, 120, 0))
    cv.rect(9, 8, 18, 25, WHITE)
    cv.rect(11, 10, 16, 14, DARK)
    cv.line(19, 12, 23, 15, WHITE, 2)
    cv.line(23, 15, 23, 22, WHITE, 2)
    cv.rect(7, 25, 20, 26, WHITE)
    return cv


def telefon():
    cv = badge(GREEN)
    cv.line(9, 11, 22, 11, WHITE, 3)
    cv.disc(8.5, 13, 2.5, WHITE)
    cv.disc(22.5, 13, 2.5, WHITE)
    cv.polygon([(11, 16), (20, 16), (23, 24), (8, 24)], WHITE)
    cv.disc(15.5, 20, 2, GREEN)
    return cv


def wc():
    cv = Canvas(N, N)
    cv.rect(2, 6, 29, 25, (0, 110, 170))
    cv.frame(2, 6, 29, 25, DARK)
    # W
    for a, b in (((5, 10), (8, 21)), ((8, 21), (10, 14)), ((10, 14), (12, 21)), ((12, 21), (15, 10))):
        cv.line(a[0], a[1], b[0], b[1], WHITE, 2)
    # C
    for k in range(0, 271, 6):
        r = math.radians(k + 45)
        cv.disc(22.5 + 4.5 * math.cos(r), 15.5 - 5.5 * math.sin(r), 1, WHITE)
    return cv


def post():
    cv = badge(YELLOW)
    cv.rect(6, 10, 25, 22, WHITE)
    cv.frame(6, 10, 25, 22, DARK)
    cv.line(6, 10, 15.5, 17, DARK)
    cv.line(25, 10, 15.5, 17, DARK)
    return cv


def aussichtspunkt():
    cv = badge(SKY)
    # binoculars
    cv.disc(10.5, 18.5, 5, DARK)
    cv.disc(21.5, 18.5, 5, DARK)
    cv.disc(10.5, 18.5, 2.5, SKY)
    cv.disc(21.5, 18.5, 2.5, SKY)
    cv.rect(13, 10, 18, 16, DARK)
    cv.rect(8, 9, 12, 14, DARK)
    cv.rect(20, 9, 24, 14, DARK)
    return cv


def berg():
    cv = Canvas(N, N)
    cv.polygon([(1, 28), (12, 7), (18, 17), (22, 12), (31, 28)], BROWN)
    cv.polygon([(9, 13), (12, 7), (15, 13), (12, 11)], WHITE)
    cv.polygon([(20, 15), (22, 12), (24, 15)], WHITE)
    cv.line(1, 28, 31, 28, DARK)
    return cv


def schloss():
    cv = Canvas(N, N)
    cv.rect(5, 12, 26, 28, GREY)
    for x in (5, 11, 17, 23):
        cv.rect(x, 8, x + 3, 12, GREY)
    cv.rect(13, 19, 18, 28, DARK)
    cv.disc(15.5, 19, 2.5, DARK)
    cv.frame(5, 12, 26, 28, DARK)
    cv.rect(15, 1, 15, 8, DARK)
    cv.polygon([(16, 1), (22, 3), (16, 5)], RED)
    return cv


def camping():
    cv = Canvas(N, N)
    cv.polygon([(3, 27), (16, 5), (29, 27)], DKGREEN)
    cv.polygon([(12, 27), (16, 16), (20, 27)], YELLOW)
    cv.line(3, 27, 29, 27, DARK)
    cv.line(16, 5, 16, 2, DARK)
    return cv


def flag():
    """A pin flag whose foot marks the position (see hotspot.txt)."""
    cv = Canvas(N, N)
    cv.rect(7, 3, 8, 30, DARK)
    cv.polygon([(9, 3), (27, 8), (9, 14)], RED)
    cv.disc(7.5, 30, 1.5, BLACK)
    return cv


def pin():
    """A map pin; its point marks the position."""
    cv = Canvas(N, N)
    cv.disc(15.5, 11, 9, ORANGE)
    cv.polygon([(8, 15), (23, 15), (15.5, 31)], ORANGE)
    cv.disc(15.5, 11, 3.5, WHITE)
    cv.ring(15.5, 11, 9, DARK)
    return cv


SYMBOLS = {
    "Bank": bank,
    "Hotel": hotel,
    "Essen": essen,
    "Tanken": tanken,
    "Telefon": telefon,
    "WC": wc,
    "Post": post,
    "Aussichtspunkt": aussichtspunkt,
    "Berg": berg,
    "Schloss": schloss,
    "camping": camping,
    "Flag": flag,
    "Pin": pin,
}

HOTSPOTS = {"Flag": (7, 30), "Pin": (15, 31)}


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "POI"
    os.makedirs(out, exist_ok=True)
    for name, draw in SYMBOLS.items():
        with open(os.path.join(out, name + ".bmp"), "wb") as f:
            f.write(bmp_bytes(draw()))
    with open(os.path.join(out, "hotspot.txt"), "w", newline="\r\n") as f:
        for name, (x, y) in HOTSPOTS.items():
            f.write(f"{name}.bmp {x},{y}\n")
    print(f"{len(SYMBOLS)} symbols and hotspot.txt in {out}")


if __name__ == "__main__":
    main()
