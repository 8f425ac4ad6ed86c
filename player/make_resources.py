#!/usr/bin/env python3
"""Writes the player's icon (a 32x32 32-bit icon: a film frame in blue and white) and its fully
transparent 32x32 cursor, for the resource script.  Usage: make_resources.py ICON.ico CURSOR.cur"""
import struct
import sys


def icon_image(size):
    pixels = bytearray()
    for y in range(size - 1, -1, -1):            # bottom-up rows
        for x in range(size):
            edge = x < 2 or x >= size - 2 or y < 4 or y >= size - 4
            hole = (y < 4 or y >= size - 4) and (x % 6 in (2, 3))
            if hole:
                pixels += bytes((255, 255, 255, 255))
            elif edge:
                pixels += bytes((40, 40, 40, 255))
            else:
                pixels += bytes((200, 110, 30, 255))
    mask = bytes(size * size // 8)               # all opaque; the alpha decides
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, len(pixels) + len(mask),
                         0, 0, 0, 0)
    return header + bytes(pixels) + mask


def cursor_image(size):
    # Monochrome: an AND mask of ones and an XOR mask of zeros leave the screen as it is.
    palette = bytes((0, 0, 0, 0, 255, 255, 255, 0))
    xor = bytes(size * size // 8)
    and_mask = b"\xff" * (size * size // 8)
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 1, 0, len(xor) + len(and_mask),
                         0, 0, 2, 0)
    return header + palette + xor + and_mask


def write(path, kind, image, size, planes_or_hot_x, bits_or_hot_y):
    with open(path, "wb") as f:
        f.write(struct.pack("<HHH", 0, kind, 1))
        f.write(struct.pack("<BBBBHHII", size, size, 0 if kind == 1 else 2, 0, planes_or_hot_x,
                            bits_or_hot_y, len(image), 22))
        f.write(image)


write(sys.argv[1], 1, icon_image(32), 32, 1, 32)
write(sys.argv[2], 2, cursor_image(32), 32, 0, 0)
