#!/usr/bin/python3
"""Compares a screen capture (xwd) with the numpy model's conversion of the blitting-buffer
probe's test frame.  Usage: check_screen.py SCREEN.xwd PROBE_OUTPUT SCREEN_DEPTH

The X server's own depth is given: while Wine draws, xwd labels a 16-bit server's capture as
depth 24, in 24-bit pixels that still hold the 5-6-5 values."""
import struct
import sys

import numpy as np

import convert_reference as ref


def read_xwd(path):
    data = open(path, 'rb').read()
    h = struct.unpack('>25I', data[:100])
    header_size, depth, width, height = h[0], h[3], h[4], h[5]
    byte_order, bpp, bpl, ncolors = h[7], h[11], h[12], h[19]
    start = header_size + 12 * ncolors
    raw = np.frombuffer(data, np.uint8, bpl * height, start).reshape(height, bpl)
    if bpp == 24:
        px = raw[:, :width * 3].reshape(height, width, 3).astype(np.uint32)
        order = (0, 1, 2) if byte_order == 0 else (2, 1, 0)
        return px[..., order[0]] | px[..., order[1]] << 8 | px[..., order[2]] << 16, depth
    dtype = {16: '<u2' if byte_order == 0 else '>u2', 32: '<u4' if byte_order == 0 else '>u4'}[bpp]
    return raw[:, :width * bpp // 8].copy().view(dtype).reshape(height, width), depth


def test_frame(n):
    s = 12345
    out = np.empty(n, np.uint8)
    for i in range(n):
        s = (s * 1103515245 + 12345) & 0xFFFFFFFF
        out[i] = (s >> 16) & 0xFF
    return out


def model(w, h, surface_type):
    c = ref.Case()
    c.type, c.flags, c.mmx, c.has_alpha = surface_type, surface_type, 1, 0
    c.S, c.H, c.x, c.y, c.w, c.h, c.dx, c.dy = w, h, 0, 0, w, h, 0, 0
    bpp = 4 if surface_type <= 6 else 2
    c.pitch, c.dst_height, c.dst_offset, c.blocks = w * bpp, h, 0, 0
    c.buf_size, c.sentinel, c.pair_fix, c.B, c.map = w * bpp * h, 0, 1, 0, np.zeros(0, np.uint8)
    planes = test_frame(w * h * 3 // 2)
    q = (w // 2) * (h // 2)
    c.Y = planes[:w * h].reshape(h, w)
    c.V = planes[w * h:w * h + q].reshape(h // 2, w // 2)
    c.U = planes[w * h + q:].reshape(h // 2, w // 2)
    c.A = None
    buf = ref.convert(c)
    if bpp == 4:
        return buf.view('<u4').reshape(h, w) & 0xFFFFFF
    return buf.view('<u2').reshape(h, w).astype(np.uint32)


def main():
    screen, _ = read_xwd(sys.argv[1])
    depth = int(sys.argv[3])
    x, y, w, h, surface_type = (int(v) for v in open(sys.argv[2]).read().split()[:5])
    got = screen[y:y + h, x:x + w].astype(np.uint32)
    expected = model(w, h, surface_type)
    if depth == 24:
        got = got & 0xFFFFFF
    elif surface_type == 9:
        # A 5-5-5 DIB drawn on a 5-6-5 screen: the green field widened by repeating its top bit.
        r, g, b = expected >> 10 & 31, expected >> 5 & 31, expected & 31
        expected = r << 11 | (g << 1 | g >> 4) << 5 | b
    bad = np.argwhere(got != expected)
    if bad.size:
        r, col = bad[0]
        print('%d of %d pixels differ; first at %d,%d: screen %06x, model %06x'
              % (len(bad), w * h, col, r, got[r, col], expected[r, col]))
        return 1
    print('%d x %d pixels of type %d equal the model' % (w, h, surface_type))
    return 0


if __name__ == '__main__':
    sys.exit(main())
