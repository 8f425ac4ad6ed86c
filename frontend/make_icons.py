#!/usr/bin/env python3
"""Writes the front end's two panel icons (32x32, 32-bit): QELVID, a film frame in orange for the
Zivo compressor, and KSXVID, the same frame in green for the Kestrix compressor.
Usage: make_icons.py QELVID.ico KSXVID.ico"""
import struct
import sys


def image(size, fill):
    pixels = bytearray()
    for y in range(size - 1, -1, -1):            # bottom-up rows
        for x in range(size):
            band = y < 5 or y >= size - 5
            hole = band and x % 6 in (2, 3) and 1 <= y % (size - 4) <= 3
            if hole:
                pixels += bytes((255, 255, 255, 255))
            elif band or x < 2 or x >= size - 2:
                pixels += bytes((30, 30, 30, 255))
            else:
                pixels += bytes(fill + (255,))
    mask = bytes(size * size // 8)
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, len(pixels) + len(mask),
                         0, 0, 0, 0)
    return header + bytes(pixels) + mask


def write(path, fill):
    data = image(32, fill)
    with open(path, "wb") as f:
        f.write(struct.pack("<HHH", 0, 1, 1))
        f.write(struct.pack("<BBBBHHII", 32, 32, 0, 0, 1, 32, len(data), 22))
        f.write(data)


write(sys.argv[1], (30, 120, 230))     # blue, green, red
write(sys.argv[2], (60, 170, 40))
