#!/usr/bin/env python3
"""Writes a 16x16 32-bit icon file (a blue square on a transparent edge) for the test resources."""
import struct
import sys

size = 16
pixels = bytearray()
for y in range(size):
    for x in range(size):
        inside = 2 <= x < size - 2 and 2 <= y < size - 2
        pixels += bytes((200, 80, 20, 255)) if inside else bytes((0, 0, 0, 0))
mask = bytes(4 * size)  # rows of 16 bits, padded to 32: all opaque, the alpha decides
header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
image = header + bytes(pixels) + mask
with open(sys.argv[1], "wb") as f:
    f.write(struct.pack("<HHH", 0, 1, 1))
    f.write(struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), 22))
    f.write(image)
