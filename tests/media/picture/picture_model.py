"""Numpy models of the graphics input's picture work, written from the formulas, checked against
our tool (picture_tool.cpp) on small synthetic images and on photographs shipped with skimage.

Usage: picture_model.py PART TOOL... (PART: tables, resample, halftone, stages, palette; TOOL is
the tool's command, with Wine in front in the Win32 build). Exits non-zero on any mismatch.
"""
import math
import os
import subprocess
import sys
import tempfile

import numpy as np

PHOTOS = "/usr/lib/python3/dist-packages/skimage/data"
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def photo(name, w, h, x0=0, y0=0):
    from skimage import io  # imported here: only the parts that use photographs need it
    img = io.imread(os.path.join(PHOTOS, name))
    if img.ndim == 2:
        img = np.stack([img] * 3, axis=-1)
    return np.ascontiguousarray(img[y0:y0 + h, x0:x0 + w, :3]).astype(np.uint8)


def run(tool, head, payload):
    with tempfile.TemporaryDirectory() as d:
        src, dst = os.path.join(d, "in"), os.path.join(d, "out")
        with open(src, "wb") as f:
            f.write(head.encode() + b"\n" + payload)
        r = subprocess.run(tool + [src, dst], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        if r.returncode != 0:
            raise SystemExit("tool failed (%d) on %s: %s" % (r.returncode, head, r.stderr[-500:]))
        with open(dst, "rb") as f:
            return f.read()


# ---- images: ARGB as an (h, w, 4) array of A, R, G, B; encoded in a depth -----------------------
def encode(argb, depth, palette=None):
    a, r, g, b = [argb[..., i].astype(np.uint32) for i in range(4)]
    if depth == 32:
        return (a << 24 | r << 16 | g << 8 | b).astype("<u4").tobytes()
    if depth == 24:
        return np.stack([b, g, r], axis=-1).astype(np.uint8).tobytes()
    if depth == 16:
        v = (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3)
        return v.astype("<u2").tobytes()
    raise ValueError(depth)


def as_read(argb, depth):
    """What a fetcher gives for the image stored in that depth."""
    out = argb.astype(np.int64).copy()
    if depth in (24, 16, 8):
        out[..., 0] = 0
    if depth == 16:
        out[..., 1:] = (out[..., 1:] >> 3) << 3
    return out


def indexed(h, w, rng):
    pal = rng.integers(0, 256, (256, 3), dtype=np.uint8)
    idx = rng.integers(0, 256, (h, w), dtype=np.uint8)
    argb = np.zeros((h, w, 4), np.int64)
    argb[..., 1:] = pal[idx]
    return idx.tobytes() + pal.tobytes(), argb


def decode32(data, w, h):
    v = np.frombuffer(data, "<u4").reshape(h, w).astype(np.int64)
    return np.stack([v >> 24 & 255, v >> 16 & 255, v >> 8 & 255, v & 255], axis=-1)


# ---- resampler ----------------------------------------------------------------------------------
SUPPORT = [2.0, 1.0, 0.5]


def kernel(k, x):
    a = abs(x)
    if k == 0:
        if a < 1:
            return (7 / 6) * a ** 3 - 2 * a * a + 8 / 9
        if a < 2:
            return -(7 / 18) * a ** 3 + 2 * a * a - (10 / 3) * a + 16 / 9
        return 0.0
    if k == 1:
        return 1 - a if a < 1 else 0.0
    return 1.0 if -0.5 < x <= 0.5 else 0.0


def table(k, n, m):
    g = n / m if (n == 1 or m == 1) else (n - 1) / (m - 1)
    step = 1 / g
    s = SUPPORT[k]
    rows = []
    for i in range(n):
        c = i * step
        if g >= 1:
            sp, f = s, lambda j: kernel(k, c - j)
        else:
            sp, f = s / g, lambda j: g * kernel(k, g * (c - j))
        taps = []
        for j in range(math.ceil(c - sp), math.floor(c + sp) + 1):
            jj = (-j) % m if j < 0 else (m - 1 - ((j - m + 1) % m) if j >= m else j)
            taps.append((jj, f(j)))
        total = sum(w for _, w in taps)
        rows.append([(j, w / total) for j, w in taps])
    return rows


def to_byte(v):
    return np.where(v <= 0, 0, np.where(v >= 254.5, 255, np.floor(v + 0.5))).astype(np.int64)


def resample_model(argb, k, tw, th):
    h, w = argb.shape[:2]
    hx, vy = table(k, tw, w), table(k, th, h)
    x = argb.astype(np.float64)
    mid = np.zeros((h, tw, 4))
    for i, taps in enumerate(hx):
        for j, wt in taps:
            mid[:, i] += wt * x[:, j]
    out = np.zeros((th, tw, 4))
    for i, taps in enumerate(vy):
        for j, wt in taps:
            out[i] += wt * mid[j]
    return to_byte(out), out


def part_tables(tool):
    rng = np.random.default_rng(7)
    sizes = [(7, 4), (4, 7), (1, 5), (5, 1), (1, 1), (64, 64), (3, 64), (64, 3), (10, 9)]
    sizes += [tuple(int(v) for v in rng.integers(1, 65, 2)) for _ in range(40)]
    for k in range(3):
        for n, m in sizes:
            raw = np.frombuffer(run(tool, "table %d %d %d" % (k, n, m), b""), "<f8")
            pos, ok = 0, True
            for i, taps in enumerate(table(k, n, m)):
                cnt = int(raw[pos])
                pos += 1
                got = raw[pos:pos + 2 * cnt].reshape(-1, 2)
                pos += 2 * cnt
                if cnt != len(taps) or any(int(a) != b for a, (b, _) in zip(got[:, 0], taps)) or \
                        np.max(np.abs(got[:, 1] - [w for _, w in taps])) > 1e-12:
                    ok = False
            check(ok and pos == len(raw), "contribution table kernel %d, %d from %d" % (k, n, m))


def part_resample(tool):
    rng = np.random.default_rng(11)
    cases = []
    for depth in (32, 24, 16, 8):
        for (sw, sh, tw, th) in [(4, 3, 7, 5), (17, 9, 5, 13), (1, 1, 6, 4), (9, 1, 3, 1),
                                 (30, 20, 12, 9)]:
            if depth == 8:
                payload, argb = indexed(sh, sw, rng)
            else:
                argb = rng.integers(0, 256, (sh, sw, 4)).astype(np.int64)
                payload = encode(argb, depth)
            cases.append((depth, argb, payload, sw, sh, tw, th, "random"))
    img = photo("astronaut.png", 160, 120, 180, 60)
    argb = np.concatenate([np.full(img.shape[:2] + (1,), 255), img], axis=-1).astype(np.int64)
    cases.append((24, argb, encode(argb, 24), 160, 120, 100, 75, "astronaut"))
    cases.append((24, argb, encode(argb, 24), 160, 120, 250, 190, "astronaut"))
    for depth, argb, payload, sw, sh, tw, th, what in cases:
        for k in range(3):
            got = decode32(run(tool, "resample %d %d %d %d %d %d" % (k, tw, th, sw, sh, depth),
                               payload), tw, th)
            want, exact = resample_model(as_read(argb, depth), k, tw, th)
            diff = np.abs(got - want)
            # Floating point: sums in another order may land on the other side of a .5 only
            # when the exact value lies within 1e-9 of it; elsewhere the bytes are equal.
            near = np.abs(exact - np.floor(exact) - 0.5) < 1e-9
            check(diff.max() <= 1 and not np.any((diff > 0) & ~near),
                  "resample %s depth %d kernel %d %dx%d to %dx%d (max diff %d)" %
                  (what, depth, k, sw, sh, tw, th, diff.max()))
    # The byte rule at the top.
    check(list(to_byte(np.array([254.4, 254.5, 0.0, -3.0, 0.49, 0.5]))) == [254, 255, 0, 0, 0, 1],
          "byte rounding of the model")


# ---- halftone -----------------------------------------------------------------------------------
MATRIX = np.array([
    [0, 11, 3, 14, 1, 12, 3, 15], [8, 4, 11, 7, 8, 5, 11, 7], [2, 13, 1, 12, 2, 14, 2, 13],
    [9, 6, 8, 5, 10, 6, 9, 5], [0, 12, 3, 15, 0, 12, 3, 14], [8, 4, 11, 7, 8, 4, 11, 7],
    [2, 14, 1, 13, 2, 14, 1, 13], [10, 6, 9, 5, 10, 6, 9, 5]]).reshape(-1)


def halftone_model(rgb):
    """rgb: (h, w, 3) R, G, B; returns (h, w, 3) as B, G, R bytes."""
    h, w = rgb.shape[:2]
    out = rgb.copy()
    idx = 56
    thr = np.zeros((h, w), np.int64)
    for y in range(1, h - 1):
        if idx % 8 == 0:
            idx += 8
        idx -= 1
        for x in range(1, w - 1):
            if idx < 8:
                idx += 64
            idx -= 8
            thr[y, x] = MATRIX[idx]
    if h > 2 and w > 2:
        win = np.lib.stride_tricks.sliding_window_view(rgb, (3, 3), axis=(0, 1))
        hi, lo = win.max(axis=(-1, -2)), win.min(axis=(-1, -2))  # (h-2, w-2, 3)
        inner = rgb[1:-1, 1:-1]
        rng_sum = (hi - lo).sum(axis=-1)
        on = (hi.max(axis=-1) >= 32) & (rng_sum >= 5) & (rng_sum <= 15)
        t = thr[1:-1, 1:-1, None]
        lev = (inner & ~15) + np.where(t < (inner & 15), 16, 0)
        lev = np.minimum(lev, 255)
        out[1:-1, 1:-1] = np.where(on[..., None], lev, inner)
    return out[..., ::-1]


def gradient(h, w, rng):
    y, x = np.mgrid[0:h, 0:w]
    base = np.stack([40 + x * 0.7 + y * 0.3, 60 + y * 0.5, 90 + x * 0.2], axis=-1)
    return np.clip(base + rng.integers(0, 2, (h, w, 3)), 0, 255).astype(np.int64)


def part_halftone(tool):
    rng = np.random.default_rng(3)
    images = [("gradient", gradient(40, 64, rng)), ("gradient65", gradient(40, 65, rng)),
              ("one row", gradient(1, 9, rng)), ("two rows", gradient(2, 9, rng)),
              ("narrow", gradient(9, 2, rng)), ("dark", gradient(12, 12, rng) // 4),
              ("random", rng.integers(0, 256, (20, 21, 3)).astype(np.int64))]
    images.append(("coffee", photo("coffee.png", 200, 150, 150, 100).astype(np.int64)))
    images.append(("chelsea", photo("chelsea.png", 160, 120, 100, 60).astype(np.int64)))
    for what, rgb in images:
        h, w = rgb.shape[:2]
        argb = np.concatenate([np.zeros((h, w, 1), np.int64), rgb], axis=-1)
        for depth in (24, 32, 16, 8):
            if depth == 8:
                # An 8-bit image through a palette of the picture's own colours.
                flat = rgb.reshape(-1, 3)
                pal, idx = np.unique(flat, axis=0, return_inverse=True)
                if len(pal) > 256:
                    continue
                pal = np.concatenate([pal, np.zeros((256 - len(pal), 3), np.int64)])
                payload = idx.astype(np.uint8).tobytes() + pal.astype(np.uint8).tobytes()
                src = rgb
            else:
                payload = encode(argb, depth)
                src = as_read(argb, depth)[..., 1:]
            got = np.frombuffer(run(tool, "halftone %d %d %d" % (w, h, depth), payload),
                                np.uint8).reshape(h, w, 3)
            check(np.array_equal(got, halftone_model(src)), "halftone %s depth %d" % (what, depth))
    # The phase of the pattern depends on the width: rows 1 agree, later rows differ.
    g = gradient(6, 65, rng)
    a, b = halftone_model(g[:, :64]), halftone_model(g)[:, :64]
    check(np.array_equal(a[1, :63], b[1, :63]) and not np.array_equal(a[2:5, :63], b[2:5, :63]),
          "halftone phase: widths 64 and 65")


# ---- filter stages ------------------------------------------------------------------------------
def avg(a, b):
    return (a + b) // 2


def deinterlace_model(img, mode):
    h = img.shape[0]
    odd = (mode & 7) == 2
    blend = bool(mode & 8)
    phase = 1 if odd else 0

    def kept(line):
        if not blend:
            return img[line]
        if odd:
            other = line - 1
        else:
            other = line + 1 if line + 1 < h else line - 1
        return (3 * img[line] + img[other]) // 4

    out = np.zeros_like(img)
    last = None
    for y in range(0, h, 2):
        src = y + phase
        if src >= h:
            break
        last = kept(src)
        out[y] = last
        if y + 1 < h:
            nxt = y + 2 + phase
            if nxt < h:
                out[y + 1] = avg(last, kept(nxt))
            else:
                out[y + 1:] = last
                return out
    return out


def point_model(img, gamma, clamp, contrast, bright):
    out = img.copy()
    rgb = out[..., 1:].astype(np.float64)
    if abs(gamma - 1.0) > 0.0001:
        rgb = np.clip(np.floor(255 * (rgb / 255) ** gamma + 0.5), 0, 255)
    rgb = rgb.astype(np.int64)
    if clamp:
        black = np.all(rgb <= clamp, axis=-1)
        rgb[black] = 0
    if contrast:
        s = contrast
        rgb = np.where(rgb >= 255 - s, 255, np.where(rgb <= s, 0, (rgb - s) * 255 // (255 - 2 * s)))
    if bright != 100:
        rgb = np.clip(rgb * bright // 100, 0, 255)
    out[..., 1:] = rgb
    return out


def median9_model(values):
    return sorted(list(values) + [251, 252, 253, 254, 255])[4]


def denoise_model(img):
    h, w = img.shape[:2]
    out = img.copy()
    for y in range(1, h - 1):
        for x in range(1, w - 1):
            for c in range(4):
                out[y, x, c] = median9_model(img[y - 1:y + 2, x - 1:x + 2, c].reshape(-1))
    return out


def chain(tool, argb_payload, sw, sh, depth, scaled=None, kernel_=0, mode=0, smoothing=0,
          gamma=1.0, clamp=0, contrast=0, bright=100, denoise=0, halftone=2, truecolour=1,
          frames=1, clip=(0, 0), copy=None):
    tw, th = scaled or (sw, sh)
    cw, ch = copy or (tw, th)
    head = "chain %d %d %d %d %d %d %d %d %.9g %d %d %d %d %d %d %d %d %d %d %d" % (
        sw, sh, depth, tw, th, kernel_, mode, smoothing, gamma, clamp, contrast, bright, denoise,
        halftone, truecolour, frames, clip[0], clip[1], cw, ch)
    raw = run(tool, head, argb_payload)
    d = raw[0]
    body = raw[1:]
    if d == 32:
        return d, decode32(body, tw, th)
    if d == 24:
        return d, np.frombuffer(body, np.uint8).reshape(ch, cw, 3).astype(np.int64)
    return d, body


def part_stages(tool):
    rng = np.random.default_rng(5)
    # De-interlacing: every mode at small heights (where the edge lines are) and on a photograph.
    for h in (2, 3, 4, 5, 6, 7):
        argb = rng.integers(0, 256, (h, 5, 4)).astype(np.int64)
        for mode in (1, 2, 8, 9, 10):
            # Mode 8 alone also smooths vertically first; these heights are checked without it
            # through mode 9 (even + blend), which de-interlaces the same way.
            if mode == 8:
                continue
            d, got = chain(tool, encode(argb, 32), 5, h, 32, mode=mode)
            check(d == 32 and np.array_equal(got, deinterlace_model(argb, mode)),
                  "de-interlace mode %d height %d" % (mode, h))
    img = photo("astronaut.png", 120, 90, 200, 100)
    argb = np.concatenate([np.zeros((90, 120, 1), np.int64), img.astype(np.int64)], axis=-1)
    for depth in (24, 16):
        src = as_read(argb, depth)
        for mode in (1, 2, 9, 10):
            d, got = chain(tool, encode(argb, depth), 120, 90, depth, mode=mode)
            check(np.array_equal(got, deinterlace_model(src, mode)),
                  "de-interlace astronaut depth %d mode %d" % (depth, mode))

    # Point stages alone and together (applied in their order).
    src = as_read(argb, 24)
    for g, cl, co, br in [(2.2, 0, 0, 100), (0.45, 0, 0, 100), (1.00005, 0, 0, 100),
                          (1.0, 16, 0, 100), (1.0, 0, 64, 100), (1.0, 0, 128, 100),
                          (1.0, 0, 0, 200), (1.0, 0, 0, 37), (1.8, 40, 30, 120),
                          (1.0, 0, 0, -50), (-1.0, 0, 0, 100), (0.0, 0, 0, 100)]:
        d, got = chain(tool, encode(argb, 24), 120, 90, 24, gamma=g, clamp=cl, contrast=co,
                       bright=br)
        want = point_model(src, g, cl, co, br)
        if (g, cl, co, br) == (1.00005, 0, 0, 100):
            check(d == 24, "gamma 1.00005 is off (frame untouched)")
            continue
        check(d == 32 and np.array_equal(got, want),
              "points gamma %g clamp %d contrast %d brightness %d" % (g, cl, co, br))
    # The Part's figures.
    check(point_model(np.array([[[0, 64, 191, 128]]]), 1.0, 0, 64, 100).tolist() ==
          [[[0, 0, 255, 128]]], "contrast 64 figures")
    check(point_model(np.array([[[0, 200, 100, 0]]]), 1.0, 0, 0, 200).tolist() ==
          [[[0, 255, 200, 0]]], "brightness 200 figures")

    # De-noise: a photograph, and the median with its preset values.
    small = argb[:30, :40].copy()
    small[..., 0] = rng.integers(0, 256, small.shape[:2])
    d, got = chain(tool, encode(small, 32), 40, 30, 32, denoise=1)
    check(np.array_equal(got, denoise_model(small)), "de-noise")
    check(median9_model([0, 250, 250, 251, 252, 252, 253, 254, 255]) == 251, "median9 figure")

    # Scaling with smoothing: the source goes down to the intermediate size and up again.
    for (tw, th), sm, k in [((60, 45), 0, 0), ((60, 45), 12800 | 12800 << 16, 1),
                            ((60, 45), 19200, 0), ((120, 90), 6400 | 3200 << 16, 2),
                            ((200, 150), 0, 1)]:
        d, got = chain(tool, encode(argb, 24), 120, 90, 24, scaled=(tw, th), kernel_=k,
                       smoothing=sm)
        ch_ = abs(tw - 120) * 25600 // 120
        cv = abs(th - 90) * 25600 // 90
        H, V = sm & 0xFFFF, sm >> 16
        H = 0 if H <= ch_ else H
        V = 0 if V <= cv else V
        x = as_read(argb, 24)
        if H or V:
            mw = max(1, (25600 - H) * tw // 25600)
            mh = max(1, (25600 - V) * th // 25600)
            if (mw, mh) != (120, 90):
                x = resample_model(x, k, mw, mh)[0]
            if (mw, mh) != (tw, th):
                x = resample_model(x, k, tw, th)[0]
        elif (tw, th) != (120, 90):
            x = resample_model(x, k, tw, th)[0]
        diff = np.abs(got - x) if d == 32 else np.array([99])
        # Floating point through two resamplers: a byte may differ by one on a rounding tie.
        check(diff.max() <= 1 and np.count_nonzero(diff) <= diff.size // 1000,
              "scale %dx%d smoothing %#x kernel %d (max diff %d)" % (tw, th, sm, k, diff.max()))

    # The whole chain at once, halftone at the end over a clip window.
    d, got = chain(tool, encode(argb, 24), 120, 90, 24, scaled=(80, 60), kernel_=1, mode=9,
                   gamma=1.5, clamp=10, contrast=20, bright=110, denoise=1, halftone=0,
                   truecolour=0, frames=10, clip=(5, 7), copy=(60, 40))
    x = resample_model(as_read(argb, 24), 1, 80, 60)[0]
    x = deinterlace_model(x, 9)
    x = point_model(x, 1.5, 10, 20, 110)
    x = denoise_model(x)
    x = halftone_model(x[7:47, 5:65, 1:])
    diff = np.abs(got - x) if d == 24 else np.array([99])
    check(diff.max() <= 16 and np.count_nonzero(diff) <= diff.size // 200,
          "whole chain (max diff %d, %d of %d bytes differ)" % (diff.max(), np.count_nonzero(diff),
                                                               diff.size))
    # Halftone is automatic only for 8-bit output of at least 10 frames.
    d, _ = chain(tool, encode(argb, 24), 120, 90, 24, halftone=0, truecolour=0, frames=9)
    check(d == 24, "no automatic halftone under 10 frames (frame untouched)")


# ---- palette ------------------------------------------------------------------------------------
def histogram(rgb):
    cells = (rgb[..., 0] >> 2) << 12 | (rgb[..., 1] >> 2) << 6 | (rgb[..., 2] >> 2)
    return np.bincount(cells.reshape(-1), minlength=1 << 18).astype("<u4")


def mse_with(rgb, pal):
    flat = rgb.reshape(-1, 3).astype(np.int64)
    best = np.full(len(flat), 1 << 62, np.int64)
    for c in pal.astype(np.int64):
        best = np.minimum(best, ((flat - c) ** 2).sum(axis=1))
    return best.sum() / flat.size / 3


def part_palette(tool):
    for name, box in [("astronaut.png", (512, 512, 0, 0)), ("coffee.png", (600, 400, 0, 0)),
                      ("chelsea.png", (451, 300, 0, 0))]:
        rgb = photo(name, *box).astype(np.int64)
        pal = np.zeros((256, 3), np.uint8)
        usage = np.zeros(256, "<u4")
        raw = run(tool, "palette 10 236 0 0",
                  histogram(rgb).tobytes() + pal.tobytes() + usage.tobytes())
        made = int(np.frombuffer(raw[:4], "<i4")[0])
        ours = np.frombuffer(raw[4:], np.uint8).reshape(256, 3)[10:10 + made]
        with tempfile.TemporaryDirectory() as d:
            src, dst = os.path.join(d, "a.ppm"), os.path.join(d, "b.ppm")
            h, w = rgb.shape[:2]
            with open(src, "wb") as f:
                f.write(b"P6 %d %d 255\n" % (w, h) + rgb.astype(np.uint8).tobytes())
            subprocess.run(["convert", src, "+dither", "-colors", "236", dst], check=True)
            from skimage import io
            theirs = io.imread(dst).reshape(-1, 3)
        theirs_pal = np.unique(theirs, axis=0)
        e_ours, e_theirs = mse_with(rgb, ours), mse_with(rgb, theirs_pal)
        print("palette %s: %d colours, MSE %.2f; ImageMagick +dither -colors 236: %d colours, "
              "MSE %.2f" % (name, made, e_ours, len(theirs_pal), e_theirs))
        check(made == 236, "palette %s makes 236 colours" % name)
        check(e_ours <= 1.5 * e_theirs, "palette %s error within 1.5x of ImageMagick's" % name)


def main():
    part, tool = sys.argv[1], sys.argv[2:]
    {"tables": part_tables, "resample": part_resample, "halftone": part_halftone,
     "stages": part_stages, "palette": part_palette}[part](tool)
    if failures:
        print("%d failed" % len(failures))
        sys.exit(1)
    print("model %s: all checks passed" % part)


if __name__ == "__main__":
    main()
