#!/usr/bin/env python3
"""Writes the proximity sounds of the compass view as WAV files.

The sounds are short sine beeps with soft edges, made here from numbers only, so every run
writes the same bytes. Usage: soundgen.py <output folder>
"""
import math
import os
import struct
import sys
import wave

RATE = 22050

# File name (the symbol name of the waypoint it belongs to) -> tones as (Hz, ms).
SOUNDS = {
    # The default, also the sound of the "Geocache" symbol: a rising two-tone chirp.
    "GeoCache.wav": [(880, 70), (1320, 90)],
    # Plain waypoints: one lower beep.
    "Waypoint.wav": [(660, 120)],
}

EDGE_MS = 8
VOLUME = 0.45


def tone(freq, ms):
    n = RATE * ms // 1000
    edge = RATE * EDGE_MS // 1000
    out = []
    for i in range(n):
        gain = min(1.0, i / edge, (n - 1 - i) / edge)
        out.append(int(32767 * VOLUME * gain * math.sin(2 * math.pi * freq * i / RATE)))
    return out


def write(path, tones):
    samples = []
    for freq, ms in tones:
        samples += tone(freq, ms)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(struct.pack("<%dh" % len(samples), *samples))


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: soundgen.py <output folder>")
    os.makedirs(sys.argv[1], exist_ok=True)
    for name, tones in SOUNDS.items():
        write(os.path.join(sys.argv[1], name), tones)


if __name__ == "__main__":
    main()
