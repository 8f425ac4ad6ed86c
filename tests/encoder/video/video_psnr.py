#!/usr/bin/env python3
"""Quality of the video encoder, judged by numpy from the pixels we fed it.

video_psnr.py DIR: reads DIR/quality/manifest.csv (clip, width, height, frames, budget, padded
luminance width, chroma width, decoded planes file), converts each clip's 32-bit frames into
Y, Cr and Cb planes by the format's own formulas (integers, signed division truncating toward
zero, 2x2 chroma sums with the last column and row counted twice at odd edges), and measures the
PSNR of the decoded planes against them over the picture. Checks that each clip at each budget
keeps at least its floor (below), that quality never falls as the budget rises and that the
largest budget is lossless. Prints a table.

The floors were measured once on this material (the native and the Win32 build decode the same
planes) and set half a decibel under; EXACT stands for a plane that came out exact (infinite
PSNR) and must stay within a pixel or two of it.
"""
import csv
import math
import os
import sys

import numpy as np

EXACT = 99.0
# (clip, budget): floors of PSNR Y, Cr, Cb in dB.
FLOORS = {
    ("pan", 500): (30.8, 34.6, 36.4),
    ("pan", 1000): (35.0, 37.9, 39.7),
    ("pan", 2000): (39.7, 41.8, 43.1),
    ("pan", 4000): (44.9, 45.9, 46.8),
    ("pan", 8000): (50.8, 50.7, 50.9),
    ("zoom", 500): (30.8, 40.0, 37.9),
    ("zoom", 1000): (33.5, 42.0, 40.4),
    ("zoom", 2000): (36.3, 43.8, 42.1),
    ("zoom", 4000): (40.5, 45.4, 44.0),
    ("zoom", 8000): (47.2, 47.9, 47.0),
    ("cartoon", 500): (58.5, 45.9, 47.5),
    ("cartoon", 1000): (EXACT, 88.7, 93.4),
    ("cartoon", 2000): (EXACT, EXACT, EXACT),
    ("cartoon", 4000): (EXACT, EXACT, EXACT),
    ("cartoon", 8000): (EXACT, EXACT, EXACT),
    ("zone-plate", 500): (18.1, EXACT, EXACT),
    ("zone-plate", 1000): (25.2, EXACT, EXACT),
    ("zone-plate", 2000): (29.1, EXACT, EXACT),
    ("zone-plate", 4000): (40.2, EXACT, EXACT),
    ("zone-plate", 8000): (51.4, EXACT, EXACT),
    ("ball", 500): (30.6, EXACT, EXACT),
    ("ball", 1000): (52.3, EXACT, EXACT),
    ("ball", 2000): (EXACT, EXACT, EXACT),
    ("ball", 4000): (EXACT, EXACT, EXACT),
    ("ball", 8000): (EXACT, EXACT, EXACT),
}


def planes(bgra, width, height):
    b, g, r = (bgra[..., i].astype(np.int64) for i in range(3))
    y = ((100 * b + 516 * g + 263 * r) >> 10) + 16
    # 2x2 sums; an odd edge repeats its last column and row.
    pad = ((0, 0), (0, height % 2), (0, width % 2))
    r4, g4, b4 = (np.pad(c, pad, mode="edge") for c in (r, g, b))
    def sum4(c):
        return c[:, 0::2, 0::2] + c[:, 0::2, 1::2] + c[:, 1::2, 0::2] + c[:, 1::2, 1::2]
    r4, g4, b4 = sum4(r4), sum4(g4), sum4(b4)
    def div(v):  # toward zero
        return np.sign(v) * (np.abs(v) // 4096)
    cr = (div(450 * r4 - 377 * g4 - 73 * b4) + 128) % 256
    cb = (div(450 * b4 - 298 * g4 - 152 * r4) + 128) % 256
    return y, cr, cb


def psnr(a, b):
    mse = np.mean((a.astype(np.float64) - b.astype(np.float64)) ** 2)
    return math.inf if mse == 0 else 10 * math.log10(255 * 255 / mse)


def main():
    root = os.path.join(sys.argv[1], "quality")
    rows = list(csv.reader(open(os.path.join(root, "manifest.csv"))))
    if not rows:
        print("no clips")
        return 1
    failures = 0
    clips = {}
    for clip, w, h, n, budget, pw, cw, name in rows:
        clips.setdefault(clip, []).append((int(w), int(h), int(n), int(budget), int(pw), int(cw), name))
    print("%-12s %9s %9s %9s %9s" % ("clip", "budget", "PSNR Y", "PSNR Cr", "PSNR Cb"))
    for clip, runs in clips.items():
        w, h, n = runs[0][:3]
        fed = np.fromfile(os.path.join(root, clip + ".bgra"), dtype=np.uint8).reshape(n, h, w, 4)
        y, cr, cb = planes(fed, w, h)
        hw, hh = (w + 1) // 2, (h + 1) // 2
        previous = None
        for w, h, n, budget, pw, cw, name in sorted(runs, key=lambda r: r[3]):
            ph, ch = (h + 7) // 8 * 8, (hh + 7) // 8 * 8
            data = np.fromfile(os.path.join(sys.argv[1], name), dtype=np.uint8)
            frame = pw * ph + 2 * cw * ch
            data = data.reshape(n, frame)
            dy = data[:, :pw * ph].reshape(n, ph, pw)[:, :h, :w]
            dcr = data[:, pw * ph:pw * ph + cw * ch].reshape(n, ch, cw)[:, :hh, :hw]
            dcb = data[:, pw * ph + cw * ch:].reshape(n, ch, cw)[:, :hh, :hw]
            q = (psnr(dy, y), psnr(dcr, cr), psnr(dcb, cb))
            print("%-12s %9d %9.2f %9.2f %9.2f" % (clip, budget, *q))
            floor = FLOORS.get((clip, budget))
            if floor is None and budget < 1 << 20:
                print("  no floor for %s at %d" % (clip, budget))
                failures += 1
            elif floor is not None:
                for plane, value, least in zip(("Y", "Cr", "Cb"), q, floor):
                    if value < least:
                        print("  %s at %d: PSNR %s %.2f is under its floor %.1f" % (clip, budget, plane, value, least))
                        failures += 1
            # The luminance and the mean of the three never fall as the budget rises.
            score = (q[0], sum(min(v, 99.0) for v in q) / 3)
            if previous and (score[0] < previous[0] or score[1] < previous[1]):
                print("  quality fell: %s at %d" % (clip, budget))
                failures += 1
            previous = score
            if budget >= 1 << 20 and not all(math.isinf(v) for v in q):
                print("  not lossless: %s at %d" % (clip, budget))
                failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
