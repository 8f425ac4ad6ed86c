"""zivodump against computations that share no code with it: movies written by the independent
Python writer (zivo_fixture.py) from a photograph, decoded by the tool, compared with numpy.
Usage: zivodump_check.py ZIVODUMP [WINE-RUN]   (the second argument runs a Win32 build)
"""
import math
import os
import struct
import subprocess
import sys
import tempfile

import numpy as np
import skimage.data

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import zivo_fixture as zf  # noqa: E402

TOOL = sys.argv[1]
WINE = sys.argv[2] if len(sys.argv) > 2 else None
WORK = tempfile.mkdtemp(prefix='zivodump-')
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print('FAIL:', what)


def tool_path(p):
    return 'Z:' + p.replace('/', '\\') if WINE else p


def run(*args):
    cmd = ([WINE] if WINE else []) + [TOOL] + [tool_path(a) if a.startswith('/') else a for a in args]
    r = subprocess.run(cmd, capture_output=True, timeout=120)
    return r.returncode, r.stdout.decode(), r.stderr.decode()


def write(name, data):
    path = os.path.join(WORK, name)
    with open(path, 'wb') as f:
        f.write(data)
    return path


def read_y4m(path, w, h):
    data = open(path, 'rb').read()
    header, rest = data.split(b'\n', 1)
    cw, ch = (w + 1) // 2, (h + 1) // 2
    size = 6 + w * h + 2 * cw * ch
    frames = []
    while rest:
        check(rest[:6] == b'FRAME\n', 'frame marker')
        f = np.frombuffer(rest[6:size], np.uint8)
        frames.append((f[:w * h].reshape(h, w), f[w * h:w * h + cw * ch].reshape(ch, cw),
                       f[w * h + cw * ch:].reshape(ch, cw)))
        rest = rest[size:]
    return header.decode(), frames


def ycbcr(rgb):
    """BT.601 studio-range planes of an RGB picture, chroma averaged over 2x2."""
    r, g, b = [rgb[..., i].astype(np.float64) for i in range(3)]
    y = 16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255
    cb = 128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255
    cr = 128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255
    h, w = y.shape
    pad = lambda p: np.pad(p, ((0, h % 2), (0, w % 2)), mode='edge')
    half = lambda p: pad(p).reshape((h + 1) // 2, 2, (w + 1) // 2, 2).mean(axis=(1, 3))
    return [np.clip(np.rint(p), 1, 255).astype(np.uint8) for p in (y, half(cb), half(cr))]


def padded(plane, w, h):
    out = np.ones((h, w), np.uint8)  # the older Colours coding has no code for 0
    out[:plane.shape[0], :plane.shape[1]] = plane
    return out


def raw_plane(pixels, old=False):
    h, w = pixels.shape
    p = zf.Plane(w, h, old)
    for by in range(0, h, 8):
        p.row()
        for bx in range(0, w, 8):
            p.raw([int(v) for v in pixels[by:by + 8, bx:bx + 8].reshape(64)])
    return p.bitstream()


def coded(n):
    return (n + 7) // 8 * 8


def raw_picture_packet(revision, planes, w, h, alpha=None):
    y, cb, cr = planes
    old = revision != 'i'
    cw, ch = coded((w + 1) // 2), coded((h + 1) // 2)
    yb = raw_plane(padded(y, coded(w), coded(h)), old)
    crb, cbb = raw_plane(padded(cr, cw, ch), old), raw_plane(padded(cb, cw, ch), old)
    first, second = (cbb, crb) if revision in 'fg' else (crb, cbb)
    ab = raw_plane(padded(alpha, coded(w), coded(h)), old) if alpha is not None else None
    return zf.video_part(revision, yb, first, second, ab)


def pan(w, h, frames, step=(3, 2)):
    photo = skimage.data.astronaut()
    return [ycbcr(photo[40 + k * step[1]:40 + k * step[1] + h, 100 + k * step[0]:100 + k * step[0] + w])
            for k in range(frames)]


def test_raw_pan_every_revision():
    w, h = 61, 45  # odd sizes: coded 64 x 48, chroma 31 x 23 coded 32 x 24
    pictures = pan(w, h, 3)
    for revision in 'fghi':
        packets = [raw_picture_packet(revision, p, w, h) for p in pictures]
        path = write('raw-%s.ziv' % revision, zf.movie(revision, w, h, (30000, 1001), packets))
        out = os.path.join(WORK, 'raw-%s.y4m' % revision)
        rc, _, err = run('video', path, out)
        check(rc == 0, 'raw %s decodes: %s' % (revision, err))
        if rc:
            continue
        header, frames = read_y4m(out, w, h)
        check(header == 'YUV4MPEG2 W61 H45 F30000:1001 Ip A1:1 C420jpeg', 'y4m header ' + header)
        check(len(frames) == 3, 'three frames')
        for (y, cb, cr), (ey, ecb, ecr) in zip(frames, pictures):
            check(np.array_equal(y, ey) and np.array_equal(cb, ecb) and np.array_equal(cr, ecr),
                  'revision %s planes equal the photograph' % revision)


def test_fill_pattern_skip():
    w, h = 32, 16
    rng = np.random.default_rng(4)
    y = zf.Plane(w, h)
    expect = np.zeros((h, w), np.uint8)
    for by in (0, 8):
        y.row()
        for bx in range(0, w, 8):
            kind = (bx // 8 + by // 8) % 3
            if kind == 0:
                v = int(rng.integers(0, 256))
                y.fill(v)
                expect[by:by + 8, bx:bx + 8] = v
            elif kind == 1:
                c0, c1 = (int(v) for v in rng.integers(0, 256, 2))
                rows = [int(v) for v in rng.integers(0, 256, 8)]
                y.pattern(c0, c1, rows)
                for r in range(8):
                    for c in range(8):
                        expect[by + r, bx + c] = c1 if rows[r] >> c & 1 else c0
            else:
                y.skip()  # the first frame's reference is black
    chroma = zf.Plane(16, 8)
    chroma.row()
    chroma.fill(90)
    chroma.skip()
    cpl = chroma.bitstream()
    packet = zf.video_part('i', y.bitstream(), cpl, cpl)
    path = write('fill.ziv', zf.movie('i', w, h, (25, 1), [packet], keyframes=[False]))
    out = os.path.join(WORK, 'fill.y4m')
    rc, _, err = run('video', path, out)
    check(rc == 0, 'fill movie decodes: ' + err)
    if rc == 0:
        _, frames = read_y4m(out, w, h)
        check(np.array_equal(frames[0][0], expect), 'fill and pattern blocks, skips from black')
        want = np.zeros((8, 16), np.uint8)
        want[:, :8] = 90
        check(np.array_equal(frames[0][1], want) and np.array_equal(frames[0][2], want),
              'chroma fill, and a skip from a zero-filled reference')


def dequant_tables():
    s = [1, 4 / 3, 5 / 3, 2, 8 / 3, 7 / 2, 4, 5, 6, 8, 12, 17, 22, 28, 34, 44]
    m = [[16, 16, 16, 19, 16, 19, 22, 22], [22, 22, 26, 24, 26, 22, 22, 27],
         [27, 27, 26, 26, 26, 29, 29, 29], [27, 27, 27, 26, 34, 34, 34, 29],
         [29, 29, 27, 27, 37, 34, 34, 32], [32, 29, 29, 38, 37, 35, 35, 34],
         [35, 40, 40, 40, 38, 38, 48, 48], [46, 46, 58, 56, 56, 69, 69, 83]]
    a = [1.0] + [math.sqrt(2) * math.cos(k * math.pi / 16) for k in range(1, 8)]
    d = np.zeros((16, 8, 8))
    for q in range(16):
        for v in range(8):
            for u in range(8):
                x = float(np.float32(4096 * s[q] * m[v][u] * a[u] * a[v]))
                d[q, v, u] = math.floor(x + 0.5)
    return d, np.outer(a, a)


def reference_idct(block, q, dq, aa):
    """The orthonormal 2-D inverse DCT of the dequantised block, in the pixel scale of the
    format: the tables hold 4096 x s x M x a(u) x a(v), a 16th of s x M x coefficient is the
    JPEG-scaled coefficient."""
    x = block.reshape(8, 8) * dq[q] / (4096 * aa) / 16
    n = np.arange(8)
    c = np.array([[(math.sqrt(0.5) if u == 0 else 1) * math.cos((2 * i + 1) * u * math.pi / 16)
                   for u in range(8)] for i in n])
    return c @ x @ c.T / 4


def test_intra_against_float_idct():
    dq, aa = dequant_tables()
    rng = np.random.default_rng(7)
    w, h = 64, 32
    y = zf.Plane(w, h)
    expect = np.zeros((h, w))
    for by in range(0, h, 8):
        y.row()
        for bx in range(0, w, 8):
            q = int(rng.integers(0, 16))
            block = np.zeros(64, np.int64)
            # Values a quantiser's step gives a smooth picture around the middle grey: the DC
            # value is 8 x the mean over the quantiser's scale.
            scale = [1, 4 / 3, 5 / 3, 2, 8 / 3, 7 / 2, 4, 5, 6, 8, 12, 17, 22, 28, 34, 44][q]
            block[0] = int(8 * rng.integers(100, 150) / scale)
            most = max(1, int(24 / scale))
            for _ in range(int(rng.integers(0, 12))):
                block[int(rng.integers(1, 64))] = int(rng.integers(-most, most + 1))
            y.intra([int(v) for v in block], q)
            expect[by:by + 8, bx:bx + 8] = reference_idct(block, q, dq, aa)
    chroma = zf.Plane(32, 16)
    for _ in range(2):
        chroma.row()
        for _ in range(4):
            chroma.fill(128)
    c = chroma.bitstream()
    path = write('intra.ziv', zf.movie('i', w, h, (25, 1), [zf.video_part('i', y.bitstream(), c, c)]))
    out = os.path.join(WORK, 'intra.y4m')
    rc, _, err = run('video', path, out)
    check(rc == 0, 'intra movie decodes: ' + err)
    if rc == 0:
        _, frames = read_y4m(out, w, h)
        check(expect.min() > 8 and expect.max() < 247, 'reference stays inside the byte range')
        diff = np.abs(frames[0][0].astype(np.float64) - expect).max()
        check(diff <= 1, 'intra blocks within 1 of the float inverse DCT (max %.2f)' % diff)
        print('intra: largest difference from the float inverse DCT %.2f' % diff)


def test_alpha_grey_info():
    w, h = 24, 16
    pictures = pan(w, h, 2)
    alphas = [np.clip(np.arange(w * h).reshape(h, w) * (3 + k), 0, 255).astype(np.uint8) % 251 + 1
              for k in range(2)]
    packets = [b'\0\0\0\0' + raw_picture_packet('i', p, w, h, a) for p, a in zip(pictures, alphas)]
    tracks = [(4096, 22050 | 1 << 29 | 1 << 30 | 1 << 31, 77)]
    path = write('alpha.ziv', zf.movie('i', w, h, (15, 1), packets, file_flags=0x100000,
                                       tracks=tracks, declared=10))
    out = os.path.join(WORK, 'alpha.raw')
    rc, _, err = run('alpha', path, out)
    check(rc == 0, 'alpha dump: ' + err)
    if rc == 0:
        data = np.frombuffer(open(out, 'rb').read(), np.uint8)
        check(np.array_equal(data, np.concatenate([a.reshape(-1) for a in alphas])), 'alpha planes')
    rc, _, err = run('video', path, os.path.join(WORK, 'alpha.y4m'))
    check(rc == 0, 'video of a movie with alpha: ' + err)
    if rc == 0:
        _, frames = read_y4m(os.path.join(WORK, 'alpha.y4m'), w, h)
        check(len(frames) == 2 and np.array_equal(frames[1][0], pictures[1][0]),
              'alpha skipped by its length word')
    rc, text, _ = run('info', path)
    info = dict(line.split('=', 1) for line in text.split())
    want = {'revision': 'i', 'width': '24', 'height': '16', 'frames': '2', 'rate': '15/1',
            'alpha': '1', 'tracks': '1', 'track.0.id': '77', 'track.0.rate': '22050',
            'track.0.channels': '2'}
    check(rc == 0 and all(info.get(k) == v for k, v in want.items()), 'info: %s' % info)

    # A grey movie: its packets end after Y; the dump shows Cb and Cr as 128.
    y = pictures[0][0]
    packet = zf.video_part('i', raw_plane(padded(y, 24, 16)))
    path = write('grey.ziv', zf.movie('i', w, h, (15, 1), [packet], file_flags=0x20000))
    rc, _, err = run('video', path, os.path.join(WORK, 'grey.y4m'))
    check(rc == 0, 'grey movie: ' + err)
    if rc == 0:
        _, frames = read_y4m(os.path.join(WORK, 'grey.y4m'), w, h)
        check(np.array_equal(frames[0][0], y) and (frames[0][1] == 128).all()
              and (frames[0][2] == 128).all(), 'grey planes')
    rc, _, err = run('alpha', path, os.path.join(WORK, 'none.raw'))
    check(rc != 0 and err.strip().count('\n') == 0, 'alpha of a movie without alpha refused')


def test_damaged_files():
    w, h = 16, 16
    good = zf.movie('i', w, h, (25, 1), [raw_picture_packet('i', p, w, h) for p in pan(w, h, 2)])
    cases = {
        'empty': b'',
        'short': good[:30],
        'magic': b'ZIVe' + good[4:],
        'no frames': good[:8] + b'\0\0\0\0' + good[12:],
        'cut packet': good[:-40],
        'zero rate': good[:28] + b'\0\0\0\0' + good[32:],
        'garbage packet': good[:100] + bytes((i * 37) & 255 for i in range(len(good) - 100)),
    }
    texts = {'magic': 'Not a Zivo file.', 'no frames': "The file doesn't contain any compressed "
             "frames yet.", 'short': 'Not a Zivo file.', 'empty': 'Not a Zivo file.'}
    for name, data in cases.items():
        path = write('damaged.ziv', data)
        out = os.path.join(WORK, 'damaged.y4m')
        commands = [('video', path, out), ('alpha', path, out)]
        if name != 'garbage packet':  # info reads no packets
            commands.append(('info', path))
        for args in commands:
            rc, _, err = run(*args)
            lines = err.strip().split('\n')
            check(0 < rc < 128 and len(lines) == 1 and lines[0],
                  '%s %s: exit %d, message %r' % (name, args[0], rc, err))
            if name in texts:
                check(texts[name] in err, '%s: %r' % (name, err))
        check(not os.path.exists(out), '%s: no output left behind' % name)
    rc, _, err = run('video', os.path.join(WORK, 'missing.ziv'), os.path.join(WORK, 'x.y4m'))
    check(rc == 1 and 'Error opening file.' in err, 'a missing file: %r' % err)
    rc, _, err = run('frames', 'x')
    check(rc == 2 and 'usage' in err, 'a wrong command line')


for test in (test_raw_pan_every_revision, test_fill_pattern_skip, test_intra_against_float_idct,
             test_alpha_grey_info, test_damaged_files):
    test()
    print('done:', test.__name__)
print('%d failure(s)' % len(failures))
sys.exit(1 if failures else 0)
