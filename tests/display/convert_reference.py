#!/usr/bin/python3
"""Independent model of the frame conversion, written from the conversion formulas (BT.601
studio range in Q15 fixed point, the MMX arithmetic, the grey levels, the 16-bit field packing)
and the scale-mode semantics, with numpy.  It knows nothing of the C++ tables or routines.

Input: a file of cases (see read_case), output: for every case the whole destination buffer as
it must be after the conversion, starting from the buffer's initial sentinel bytes."""
import struct
import sys

import numpy as np

HEADER = struct.Struct('<22i')


def trunc_div(num, den):
    return np.trunc(num.astype(np.float64) / den).astype(np.int64)


def luma_int(y):
    c = np.clip(y.astype(np.int64), 16, 235)
    return ((c - 16) * 38154) >> 15


def luma_mmx(y):
    d = np.maximum(y.astype(np.int64) - 16, 0)
    return (d * 4 * 19077) >> 16


def chroma(u, v):
    u = u.astype(np.int64)
    v = v.astype(np.int64)
    cb = trunc_div(66101 * (u - 128), 32768)
    crg = trunc_div(26639 * (128 - v), 32768)
    cbg = trunc_div(12837 * (128 - u), 32768)
    cr = trunc_div(52299 * (v - 128), 32768)
    return cb, crg + cbg, cr


def grey_level(y):
    k = y.astype(np.int64)
    g = (255 * (k - 16)) // 219
    return np.where(k <= 16, 0, np.where(k >= 235, 255, g))


# (wL, wM, sM, wH, sH, multiplier, scale, limit) of the 16-bit types.
PACKING = {
    7: (4, 4, 4, 4, 8, 0x0111, 4769, 15),
    8: (5, 5, 5, 5, 10, 0x0421, 9538, 31),
    9: (5, 5, 5, 5, 10, 0x0421, 9538, 31),
    10: (5, 6, 5, 5, 11, 0x0841, 9538, 31),
    11: (6, 5, 6, 5, 11, 0x0842, 9538, 31),
    12: (6, 6, 6, 4, 12, 0x1104, 4769, 15),
}


def pack16(r, g, b, t):
    wl, wm, sm, wh, sh = PACKING[t][:5]
    return ((r >> (8 - wh)) << sh) | ((g >> (8 - wm)) << sm) | (b >> (8 - wl))


def pixels(t, fmt_type, y, u, v, a, mmx, grey, swap):
    """Bytes of each pixel: an array (..., bytes per pixel) for the RGB-family layouts."""
    if grey:
        if t <= 6:
            g = np.minimum(luma_mmx(y), 255) if mmx else grey_level(y)
            r = gg = b = g
        else:
            wl, wm, sm, wh, sh, mul, scale, limit = PACKING[fmt_type]
            if mmx:
                d = np.maximum(y.astype(np.int64) - 16, 0)
                word = (np.minimum((d * scale) >> 16, limit) * mul) & 0xFFFF
            else:
                g = grey_level(y)
                k = y.astype(np.int64)
                allmask = ((1 << wl) - 1) | (((1 << wm) - 1) << sm) | (((1 << wh) - 1) << sh)
                word = np.where(k <= 16, 0, np.where(k >= 235, allmask,
                                                      pack16(g, g, g, fmt_type)))
    else:
        lum = luma_mmx(y) if mmx else luma_int(y)
        cb, cg, cr = chroma(u, v)
        r = np.clip(lum + cr, 0, 255)
        gg = np.clip(lum + cg, 0, 255)
        b = np.clip(lum + cb, 0, 255)
        if swap:
            r, b = b, r
        if t >= 7:
            word = pack16(r, gg, b, fmt_type)
    if t in (1, 2):
        order = (b, gg, r) if t == 1 else (r, gg, b)
        return np.stack(order, axis=-1).astype(np.uint8)
    if t in (3, 4, 5, 6):
        alpha = a if (t >= 5 and a is not None) else np.zeros_like(y)
        order = (b, gg, r) if t in (3, 5) else (r, gg, b)
        return np.stack(order + (alpha.astype(np.int64),), axis=-1).astype(np.uint8)
    if a is not None and t in (7, 8):
        ak = a.astype(np.int64)
        word = word | (((ak & 0xF0) << 8) if t == 7 else ((ak & 0x80) << 8))
    word = word.astype(np.int64)
    return np.stack((word & 0xFF, word >> 8), axis=-1).astype(np.uint8)


class Case:
    pass


def read_case(data, pos):
    c = Case()
    (c.type, c.flags, c.mmx, c.has_alpha, c.S, c.H, c.x, c.y, c.w, c.h, c.dx, c.dy, c.pitch,
     c.dst_height, c.buf_size, c.dst_offset, c.blocks, c.B, c.map_len, c.sentinel, c.pair_fix,
     _) = HEADER.unpack_from(data, pos)
    pos += HEADER.size
    n = c.S * c.H + 2 * (c.S // 2) * (c.H // 2)
    planes = np.frombuffer(data, np.uint8, n, pos)
    pos += n
    c.Y = planes[:c.S * c.H].reshape(c.H, c.S)
    q = (c.S // 2) * (c.H // 2)
    c.V = planes[c.S * c.H:c.S * c.H + q].reshape(c.H // 2, c.S // 2)
    c.U = planes[c.S * c.H + q:].reshape(c.H // 2, c.S // 2)
    c.A = None
    if c.has_alpha:
        c.A = np.frombuffer(data, np.uint8, c.S * c.H, pos).reshape(c.H, c.S)
        pos += c.S * c.H
    c.map = np.frombuffer(data, np.uint8, c.map_len, pos)
    pos += c.map_len
    return c, pos


def write_rect(buf, c, base, dx, dy, x, y, w, h):
    """The whole-area conversion of source rectangle (x, y, w, h) to (dx, dy) from byte `base`."""
    mode = (c.flags >> 28) & 7
    grey = bool(c.flags & 0x20000)
    swap = bool(c.flags & 0x10000)
    t = c.type
    wide = mode in (3, 4, 5)
    # Source rows with their chroma rows and output rows (each a list of output rows).
    rows = []
    if mode == 6:
        for i in range(h // 2):
            j = y // 2 + i
            rows.append((2 * j, 2 * (j // 2), [dy + 2 * i]))
    else:
        for i in range(h):
            sr = y + i
            outs = [dy + i]
            if mode in (1, 4):
                outs = [dy + 2 * i, dy + 2 * i + 1]
            elif mode in (2, 5):
                outs = [dy + 2 * i]
            rows.append((sr, sr // 2, outs))
    if w <= 0 or not rows:
        return
    cols = np.arange(x, x + w)
    U, V = (c.V, c.U) if (swap and t in (13, 14)) else (c.U, c.V)
    for sr, cr, outs in rows:
        yrow = c.Y[sr, cols]
        urow = U[cr, cols // 2]
        vrow = V[cr, cols // 2]
        if t in (13, 14):
            if grey:
                urow = np.full_like(urow, 0x80)
                vrow = np.full_like(vrow, 0x80)
            if wide:
                quad = np.stack((yrow, urow, yrow, vrow), axis=-1)
                if t == 14:
                    quad = quad[:, [1, 0, 3, 2]]
                data = quad.reshape(-1)
                start = dx
            else:
                npairs = w // 2
                y0 = yrow[0:2 * npairs:2]
                y1 = yrow[1:2 * npairs:2]
                u0 = urow[0:2 * npairs:2]
                v0 = vrow[0:2 * npairs:2]
                quad = np.stack((y0, u0, y1, v0) if t == 13 else (u0, y0, v0, y1), axis=-1)
                data = quad.reshape(-1)
                start = dx
            for o in outs:
                off = base + o * c.pitch + start * 2
                buf[off:off + data.size] = data
            continue
        arow = c.A[sr, cols] if (c.A is not None and t in (5, 6, 7, 8)) else None
        fmt_type = t
        if t in (7, 8) and arow is None:
            fmt_type = t   # the shared 16-bit layout packed for the requested type, 0 alpha
        px = pixels(t, fmt_type, yrow, urow, vrow, arow, bool(c.mmx), grey, swap)
        if wide:
            px = np.repeat(px, 2, axis=0)
        data = px.reshape(-1)
        bpp = px.shape[-1]
        for o in outs:
            off = base + o * c.pitch + dx * bpp
            buf[off:off + data.size] = data


def convert(c):
    buf = bytearray([c.sentinel]) * c.buf_size
    arr = np.frombuffer(buf, np.uint8).copy()
    base = c.dst_offset
    dy = c.dy
    if c.pitch < 0:
        base = base - c.pitch * (c.dst_height - c.dy - 1)
        dy = 0
    x, w, dx = c.x, c.w, c.dx
    mode = (c.flags >> 28) & 7
    if c.type == 15:
        yv12(arr, c, base, dx, dy)
        return arr
    if c.blocks:
        f = 2 if mode in (3, 4, 5) else 1
        v = 2 if mode in (1, 2, 4, 5) else 1
        hh = c.h // 2 if mode == 6 else c.h
        rows_per_block = 32 if mode == 6 else 16
        for j in range(hh // 16):
            for i in range(w // 16):
                if mode == 6:
                    changed = c.map[2 * j * c.B + i] or c.map[(2 * j + 1) * c.B + i]
                else:
                    changed = c.map[j * c.B + i]
                if changed:
                    write_rect(arr, c, base, dx + 16 * i * f, dy + 16 * j * (2 if mode in (1, 2, 4, 5, 6) else 1),
                               16 * i, rows_per_block * j, 16, rows_per_block)
        wr = w & ~15
        if w & 15:
            write_rect(arr, c, base, dx + wr * f, dy, wr, 0, w & 15, c.h)
        if hh & 15:
            done = (hh & ~15) * c.h // hh
            write_rect(arr, c, base, dx, dy + done * v, 0, done, w, c.h - done)
        return arr
    if c.type in (13, 14) and c.pair_fix:
        # Whole pixel pairs: the area is moved to even columns.
        if base % 4 == 2:
            base -= 2
            dx += 1
        if dx & 1:
            dx += 1
            w = max(w - 1, 0)
            if x & 1:
                x += 1
        elif x & 1:
            x += 1
            w = max(w - 1, 0)
        if w & 1:
            w -= 1
    write_rect(arr, c, base, dx, dy, x, c.y, w, c.h)
    return arr


def yv12(arr, c, base, dx, dy):
    x, y, w, h = c.x, c.y, c.w, c.h

    def even(d, s, n):
        if d & 1:
            d += 1
            n = max(n - 1, 0)
            if s & 1:
                s += 1
        elif s & 1:
            s += 1
            n = max(n - 1, 0)
        if n & 1:
            n -= 1
        return d, s, n
    dx, x, w = even(dx, x, w)
    dy, y, h = even(dy, y, h)
    if w == 0 or h == 0:
        return
    mode = (c.flags >> 28) & 7
    f = 2 if mode in (3, 4, 5) else 1
    grey = bool(c.flags & 0x20000)
    swap = bool(c.flags & 0x10000)
    p = c.pitch

    def put(plane_base, pitch, row, col, data):
        off = plane_base + row * pitch + col
        arr[off:off + data.size] = data
    for r in range(h):
        data = np.repeat(c.Y[y + r, x:x + w], f)
        if mode == 6:
            if r % 2 == 0:
                put(base, p, dy + r, dx, data)
        elif mode in (1, 4):
            put(base, p, dy + 2 * r, dx, data)
            put(base, p, dy + 2 * r + 1, dx, data)
        elif mode in (2, 5):
            put(base, p, dy + 2 * r, dx, data)
        else:
            put(base, p, dy + r, dx, data)
    vbase = base + p * c.dst_height
    ubase = vbase + (p // 2) * c.dst_height // 2
    doubled = 2 if mode in (1, 2, 4, 5) else 1
    first, second = (c.U, c.V) if swap else (c.V, c.U)
    for plane_base, src in ((vbase, first), (ubase, second)):
        for r in range(h * doubled // 2):
            data = np.repeat(src[y // 2 + r // doubled, x // 2:x // 2 + w // 2], f)
            if grey:
                data = np.full_like(data, 0x80)
            put(plane_base, p // 2, dy // 2 + r, dx // 2, data)


def main():
    data = open(sys.argv[1], 'rb').read()
    out = open(sys.argv[2], 'wb')
    pos = 0
    while pos < len(data):
        c, pos = read_case(data, pos)
        out.write(convert(c).tobytes())


if __name__ == '__main__':
    main()
