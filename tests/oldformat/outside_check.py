#!/usr/bin/python3
"""Outside checks of ksxdump. Kestrix files are made here by a writer of their own (written from
the file layout, independent of the C++ test writer and of the decoder) from real material:
photographs shipped with scikit-image, quantised by ImageMagick, and sounds made by sox and
espeak-ng. ksxdump's pictures are compared with numpy and with ImageMagick's compare, its WAV
files read back by sox and Python's wave module.

usage: outside_check.py KSXDUMP [WINE_RUN]
"""
import heapq
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import wave

import numpy as np

CONVERT = "/usr/bin/convert"
COMPARE = "/usr/bin/compare"
SOX = "/usr/bin/sox"
PHOTOS = "/usr/lib/python3/dist-packages/skimage/data"

# ---- The writer ---------------------------------------------------------------------------------


class Bits:
    """Least significant bit first in each byte; an n-bit field with its bit 0 first."""

    def __init__(self):
        self.bits = []

    def put(self, value, n):
        self.bits.extend((value >> i) & 1 for i in range(n))

    def code(self, c):
        self.bits.extend(c)

    def tobytes(self):
        out = bytearray((len(self.bits) + 7) // 8)
        for i, b in enumerate(self.bits):
            out[i // 8] |= b << (i % 8)
        return bytes(out)


def huffman(counts):
    """A tree (leaf: int; branch: (zero, one)) and codes (value -> list of bits) for counts."""
    heap = [(n, i, v) for i, (v, n) in enumerate(sorted(counts.items()))]
    heapq.heapify(heap)
    order = len(heap)
    while len(heap) > 1:
        a, b = heapq.heappop(heap), heapq.heappop(heap)
        heapq.heappush(heap, (a[0] + b[0], order, (a[2], b[2])))
        order += 1
    root = heap[0][2]
    codes = {}

    def walk(node, path):
        if isinstance(node, tuple):
            walk(node[0], path + [0])
            walk(node[1], path + [1])
        else:
            codes[node] = path

    walk(root, [])
    return root, codes


def count(values):
    c = {}
    for v in values:
        c[v] = c.get(v, 0) + 1
    return c


def write_shape(bits, root, leaf):
    stack = [root]
    while stack:
        node = stack.pop()
        if isinstance(node, tuple):
            bits.put(1, 1)
            stack.append(node[1])
            stack.append(node[0])
        else:
            bits.put(0, 1)
            leaf(node)
    bits.put(0, 1)


def leaves(node):
    return leaves(node[0]) + leaves(node[1]) if isinstance(node, tuple) else 1


class BigTree:
    """A 16-bit tree with its two byte trees; its escapes are values no leaf carries."""

    def __init__(self, values):
        self.present = bool(values)
        if not self.present:
            return
        self.root, self.codes = huffman(count(values))
        used = set(self.codes)
        self.escapes = [v for v in range(len(used) + 3) if v not in used][:3]
        self.low = huffman(count(v & 255 for v in used))
        self.high = huffman(count(v >> 8 for v in used))

    def write(self, bits):
        if not self.present:
            bits.put(0, 1)
            return
        bits.put(1, 1)
        for root, _ in (self.low, self.high):
            bits.put(1, 1)
            write_shape(bits, root, lambda v: bits.put(v, 8))
        for e in self.escapes:
            bits.put(e, 16)
        write_shape(bits, self.root,
                    lambda v: (bits.code(self.low[1][v & 255]), bits.code(self.high[1][v >> 8])))

    def node_bytes(self):
        return 4 * (2 * leaves(self.root) - 1) + 12 if self.present else 4


RUN_LENGTHS = list(range(1, 60)) + [128, 256, 512, 1024, 2048]


def split_run(n):
    out = []
    while n:
        best = max(r for r in RUN_LENGTHS if r <= n)
        out.append(best)
        n -= best
    return out


def blocks_of(indexes, previous, version4):
    """(type, colour, sub-mode, values) per 4x4 block, row-major."""
    h, w = indexes.shape
    out = []
    for by in range(h // 4):
        for bx in range(w // 4):
            b = indexes[4 * by:4 * by + 4, 4 * bx:4 * bx + 4]
            if previous is not None and np.array_equal(b, previous[4 * by:4 * by + 4, 4 * bx:4 * bx + 4]):
                out.append((2, 0, None, []))
                continue
            colours = sorted(set(b.flatten().tolist()))
            if len(colours) == 1:
                out.append((3, colours[0], None, []))
            elif len(colours) == 2:
                lo, hi = colours
                pattern = sum(1 << i for i, p in enumerate(b.flatten()) if p == hi)
                out.append((0, 0, None, [lo | hi << 8, pattern]))
            else:
                pair = lambda y, x: int(b[y, x]) | int(b[y, x + 1]) << 8
                squares = all(len(set(b[2 * h2:2 * h2 + 2, 2 * c:2 * c + 2].flatten())) == 1
                              for h2 in range(2) for c in range(2))
                rows = np.array_equal(b[0], b[1]) and np.array_equal(b[2], b[3])
                if version4 and squares:
                    out.append((1, 0, "double", [int(b[0, 0]) | int(b[0, 2]) << 8,
                                                 int(b[2, 0]) | int(b[2, 2]) << 8]))
                elif version4 and rows:
                    out.append((1, 0, "half", [pair(0, 2), pair(0, 0), pair(2, 2), pair(2, 0)]))
                else:
                    out.append((1, 0, "full", [v for y in range(4) for v in (pair(y, 2), pair(y, 0))]))
    return out


def runs_of(blocks):
    runs = []
    i = 0
    while i < len(blocks):
        j = i + 1
        while j < len(blocks) and blocks[j][:3] == blocks[i][:3]:
            j += 1
        at = i
        for n in split_run(j - i):
            runs.append((blocks[i][0], RUN_LENGTHS.index(n), blocks[i][1], blocks[i][2],
                         [v for b in blocks[at:at + n] for v in b[3]]))
            at += n
        i = j
    return runs


def type_value(run):
    return run[0] | run[1] << 2 | run[2] << 8


def palette_chunk(palette6):
    """Every entry as a literal (6-bit components)."""
    codes = bytearray()
    for r, g, b in palette6:
        codes += bytes([r, g, b])
    units = (1 + len(codes) + 3) // 4
    return bytes([units]) + bytes(codes) + bytes(4 * units - 1 - len(codes))


def pcm_chunk(data):
    return struct.pack("<I", 4 + len(data)) + data


def huffman_chunk(samples, stereo, sixteen):
    """samples: array of shape (frames, channels) of unsigned 8-bit or 16-bit values."""
    frames, channels = samples.shape
    mask = 0xFFFF if sixteen else 0xFF
    diffs = (samples[1:].astype(np.int64) - samples[:-1].astype(np.int64)) & mask
    roles = []
    for c in range(channels):
        if sixteen:
            roles += [(diffs[:, c] & 255).tolist(), (diffs[:, c] >> 8).tolist()]
        else:
            roles.append(diffs[:, c].tolist())
    bits = Bits()
    bits.put(1, 1)
    bits.put(int(stereo), 1)
    bits.put(int(sixteen), 1)
    trees = []
    for r in roles:
        if r:
            root, codes = huffman(count(r))
            bits.put(1, 1)
            write_shape(bits, root, lambda v: bits.put(v, 8))
            trees.append(codes)
        else:
            bits.put(0, 1)
            trees.append(None)
    for c in reversed(range(channels)):
        s = int(samples[0, c])
        if sixteen:
            bits.put(s >> 8, 8)
        bits.put(s & 255, 8)
    for i in range(frames - 1):
        for c in range(channels):
            if sixteen:
                bits.code(trees[2 * c][roles[2 * c][i]])
                bits.code(trees[2 * c + 1][roles[2 * c + 1][i]])
            else:
                bits.code(trees[c][roles[c][i]])
    data = bits.tobytes()
    data += bytes(-len(data) % 4)
    u = frames * channels * (2 if sixteen else 1)
    return struct.pack("<II", 8 + len(data), u) + data


def build(width, height, frames, version4=False, flags=0, frame_time=66, tracks=()):
    """frames: dicts with 'indexes' (height x width array), optional 'palette' (256 6-bit
    triples) and 'sound' (track -> chunk bytes). tracks: the seven track words (or fewer)."""
    previous = None
    frame_runs = []
    for f in frames:
        frame_runs.append(runs_of(blocks_of(f["indexes"], previous, version4)))
        previous = f["indexes"]
    values = [[], [], [], []]  # pattern, colour pair, pixel pair, block type
    for runs in frame_runs:
        for r in runs:
            values[3].append(type_value(r))
            if r[0] == 0:
                values[1] += r[4][0::2]
                values[0] += r[4][1::2]
            elif r[0] == 1:
                values[2] += r[4]
    trees = [BigTree(v) for v in values]
    blob = Bits()
    for t in trees:
        t.write(blob)
    blob = blob.tobytes()
    stored = []
    types = bytearray()
    for f, runs in zip(frames, frame_runs):
        data = bytearray()
        t = 0
        if "palette" in f:
            data += palette_chunk(f["palette"])
            t |= 1
        for k, chunk in sorted(f.get("sound", {}).items()):
            data += chunk
            t |= 2 << k
        bits = Bits()
        for r in runs:
            bits.code(trees[3].codes[type_value(r)])
            if version4 and r[0] == 1:
                bits.code({"double": [1], "half": [0, 1], "full": [0, 0]}[r[3]])
            if r[0] == 0:
                for c, p in zip(r[4][0::2], r[4][1::2]):
                    bits.code(trees[1].codes[c])
                    bits.code(trees[0].codes[p])
            elif r[0] == 1:
                for v in r[4]:
                    bits.code(trees[2].codes[v])
        data += bits.tobytes()
        data += bytes(-len(data) % 4)
        stored.append(bytes(data))
        types.append(t)
    words = list(tracks) + [0] * (7 - len(tracks))
    ring = flags & 1
    header = struct.pack("<4s5I7I5I7II", b"KSX4" if version4 else b"KSX2", width, height,
                         len(frames) - ring, frame_time, flags, *([0] * 7), len(blob),
                         *[t.node_bytes() for t in trees], *words, 0)
    assert len(header) == 104
    sizes = b"".join(struct.pack("<I", len(d)) for d in stored)
    return header + sizes + bytes(types) + blob + b"".join(stored)


# ---- Material -------------------------------------------------------------------------------------


def run(cmd, **kw):
    return subprocess.run(cmd, check=True, capture_output=True, **kw)


def quantised(photo, width, height, colours, tmp):
    """ImageMagick's resize and quantisation of a photograph, as an RGB array."""
    out = os.path.join(tmp, "q.rgb")
    run([CONVERT, os.path.join(PHOTOS, photo), "-resize", f"{width}x{height}!", "+dither",
         "-colors", str(colours), "-depth", "8", "rgb:" + out])
    return np.fromfile(out, dtype=np.uint8).reshape(height, width, 3)


def to_palette(rgb):
    """6-bit palette entries and indexes for a picture of at most 256 colours."""
    six = rgb >> 2
    flat = six.reshape(-1, 3)
    palette, inverse = np.unique(flat, axis=0, return_inverse=True)
    assert len(palette) <= 256
    full = np.zeros((256, 3), dtype=np.uint8)
    full[:len(palette)] = palette
    return full, inverse.reshape(rgb.shape[:2]).astype(np.uint8)


def widen(six):
    six = six.astype(np.uint16)
    return ((six << 2) | (six >> 4)).astype(np.uint8)


def read_wav(path):
    with wave.open(path, "rb") as w:
        return w.getframerate(), w.getnchannels(), w.getsampwidth() * 8, w.readframes(w.getnframes())


# ---- The checks ----------------------------------------------------------------------------------


class Checker:
    def __init__(self, ksxdump, wine):
        self.ksxdump = ksxdump
        self.wine = wine
        self.failures = 0
        self.tmp = tempfile.mkdtemp(prefix="ksx-outside-")

    def path(self, name):
        return os.path.join(self.tmp, name)

    def arg(self, p):
        # Under Wine a POSIX name is written as its Z: form.
        return "Z:" + p.replace("/", "\\") if self.wine else p

    def dump(self, *args, env=None):
        cmd = ([self.wine] if self.wine else []) + [self.ksxdump] + [
            self.arg(a) if a.startswith("/") else a for a in args]
        return subprocess.run(cmd, capture_output=True, text=True, env=env, timeout=120)

    def expect(self, ok, what):
        print(("ok   " if ok else "FAIL ") + what)
        if not ok:
            self.failures += 1

    def info(self, name):
        r = self.dump("info", self.path(name))
        self.expect(r.returncode == 0, f"info {name}: {r.stderr.strip()}")
        return dict(line.split("=", 1) for line in r.stdout.split())

    def video(self, name, width, height, count):
        out = self.path(name + ".rgb")
        r = self.dump("video", self.path(name), out)
        self.expect(r.returncode == 0, f"video {name}: {r.stderr.strip()}")
        data = np.fromfile(out, dtype=np.uint8)
        self.expect(data.size == width * height * 3 * count, f"video {name}: {count} frames of {width}x{height}")
        return data.reshape(count, height, width, 3) if data.size == width * height * 3 * count else None

    def same_as_imagemagick(self, got, want, what):
        """ImageMagick reads both pictures back as raw RGB and counts the pixels that differ."""
        a, b = self.path("a.rgb"), self.path("b.rgb")
        got.tofile(a)
        want.tofile(b)
        size = f"{got.shape[1]}x{got.shape[0]}"
        r = subprocess.run([COMPARE, "-metric", "AE", "-size", size, "-depth", "8", "rgb:" + a,
                            "-size", size, "-depth", "8", "rgb:" + b, "null:"],
                           capture_output=True, text=True)
        self.expect(r.stderr.strip() == "0", f"{what}: ImageMagick counts {r.stderr.strip()} differing pixels")

    def pictures(self):
        w, h = 70, 50  # 17 x 12 blocks; the last 2 columns and rows are never written
        first = quantised("astronaut.png", w, h, 64, self.tmp)
        second = quantised("chelsea.png", w, h, 48, self.tmp)
        pal0, idx0 = to_palette(first)
        pal1, idx1 = to_palette(second)
        edited = idx0.copy()
        edited[20:28, 24:40] = idx0[0:8, 0:16]  # a patch changes, the rest is skipped
        for version4 in (False, True):
            frames = [{"indexes": idx0, "palette": pal0}, {"indexes": edited}, {"indexes": idx1, "palette": pal1}]
            name = f"photos-v{4 if version4 else 2}.ksx"
            with open(self.path(name), "wb") as f:
                f.write(build(w, h, frames, version4=version4))
            info = self.info(name)
            self.expect(info.get("width") == "70" and info.get("height") == "50" and info.get("frames") == "3"
                        and info.get("frame_time") == "66" and info.get("tracks") == "0", f"info {name}: {info}")
            got = self.video(name, w, h, 3)
            if got is None:
                continue
            for i, (idx, pal) in enumerate(((idx0, pal0), (edited, pal0), (idx1, pal1))):
                want = widen(pal)[idx]
                want[48:, :] = widen(pal)[0]   # never written: index 0 of a zeroed buffer
                want[:, 68:] = widen(pal)[0]
                self.expect(np.array_equal(got[i], want), f"{name} frame {i} against numpy")
                if i != 1:
                    # Inside the blocks the picture is ImageMagick's own quantised photograph.
                    photo = widen(first >> 2 if i == 0 else second >> 2)
                    self.same_as_imagemagick(got[i][:48, :68].copy(), photo[:48, :68].copy(), f"{name} frame {i}")

    def line_modes(self):
        w, h = 36, 20
        pal, idx = to_palette(quantised("coffee.png", w, h, 32, self.tmp))
        for flags, mode in ((2, "interlaced"), (4, "doubled")):
            name = f"{mode}.ksx"
            with open(self.path(name), "wb") as f:
                f.write(build(w, h, [{"indexes": idx, "palette": pal}], flags=flags))
            info = self.info(name)
            self.expect(info.get("height") == "40" and info.get("line_mode") == mode, f"info {name}")
            got = self.video(name, w, 2 * h, 1)
            if got is None:
                continue
            picture = widen(pal)[idx]
            want = np.repeat(picture, 2, axis=0)
            if mode == "interlaced":
                want[1::2] = widen(pal)[0]
            self.expect(np.array_equal(got[0], want), f"{name} against numpy")

    def sounds(self):
        speech = self.path("speech.wav")
        run(["espeak-ng", "-w", speech, "Kestrix sound, frame by frame."])
        sweep8 = self.path("sweep8.raw")
        run([SOX, "-n", "-r", "11025", "-b", "8", "-e", "unsigned-integer", "-c", "1", "-t", "raw",
             sweep8, "synth", "1.3", "sine", "100-3000"])
        s16 = self.path("speech16.raw")
        run([SOX, speech, "-r", "22050", "-b", "16", "-e", "signed-integer", "-c", "2", "-t", "raw", s16,
             "remix", "1", "1v-0.5"])
        mono8 = np.fromfile(sweep8, dtype=np.uint8).reshape(-1, 1)
        stereo16 = np.fromfile(s16, dtype="<i2").reshape(-1, 2).astype(np.int64) & 0xFFFF
        frame_time = 66
        n = 12
        per8 = 11025 * frame_time // 1000
        per16 = 22050 * frame_time // 1000
        pal, idx = to_palette(quantised("astronaut.png", 8, 8, 4, self.tmp))
        frames = []
        for i in range(n):
            a = mono8[i * per8:(i + 1) * per8]
            b = stereo16[i * per16:(i + 1) * per16]
            frames.append({"indexes": idx, "sound": {
                0: pcm_chunk(a.astype(np.uint8).tobytes()),
                1: huffman_chunk(a, False, False),
                2: huffman_chunk(b, True, True),
                3: pcm_chunk(b.astype("<u2").tobytes())}})
        frames[0]["palette"] = pal
        words = [11025 | 1 << 30, 11025 | 3 << 30, 22050 | 0xF << 28, 22050 | 7 << 28]
        with open(self.path("sound.ksx"), "wb") as f:
            f.write(build(8, 8, frames, frame_time=frame_time, tracks=words))
        info = self.info("sound.ksx")
        self.expect(info.get("tracks") == "4" and info.get("track2", "").startswith("rate:22050,channels:2,bits:16"),
                    f"info sound.ksx tracks: {info}")
        want8 = mono8[:n * per8].astype(np.uint8).tobytes()
        want16 = stereo16[:n * per16].astype("<u2").tobytes()
        for track, rate, channels, bits, want in ((0, 11025, 1, 8, want8), (1, 11025, 1, 8, want8),
                                                  (2, 22050, 2, 16, want16), (3, 22050, 2, 16, want16)):
            out = self.path(f"track{track}.wav")
            r = self.dump("audio", self.path("sound.ksx"), str(track), out)
            self.expect(r.returncode == 0, f"audio track {track}: {r.stderr.strip()}")
            if r.returncode:
                continue
            sox = subprocess.run([SOX, "--i", out], capture_output=True, text=True).stdout
            self.expect(f"Sample Rate    : {rate}" in sox and f"Channels       : {channels}" in sox
                        and f"Precision      : {bits}-bit" in sox, f"sox reads track {track} as {rate} Hz, {channels} ch, {bits} bit")
            got = read_wav(out)
            self.expect(got[:3] == (rate, channels, bits) and got[3] == want, f"track {track} samples equal the source")

    def failures_are_reported(self):
        with open(self.path("photos-v2.ksx"), "rb") as f:
            whole = f.read()
        with open(self.path("cut.ksx"), "wb") as f:
            f.write(whole[:len(whole) - 100])
        r = self.dump("video", self.path("cut.ksx"), self.path("cut.rgb"))
        self.expect(r.returncode == 1 and len(r.stderr.strip().splitlines()) == 1 and "missing" in r.stderr,
                    f"a cut file: status {r.returncode}, {r.stderr.strip()!r}")
        with open(self.path("text.ksx"), "wb") as f:
            f.write(b"not a movie at all" * 10)
        for args in (("info", self.path("text.ksx")), ("video", self.path("text.ksx"), self.path("t.rgb")),
                     ("audio", self.path("sound.ksx"), "5", self.path("t.wav")),
                     ("info", self.path("no-such.ksx"))):
            r = self.dump(*args)
            self.expect(r.returncode == 1 and len(r.stderr.strip().splitlines()) == 1,
                        f"{args[0]} {os.path.basename(args[1])}: status {r.returncode}, {r.stderr.strip()!r}")
        for args in ((), ("info",), ("audio", self.path("sound.ksx"), "x", self.path("t.wav")), ("play", "x")):
            r = self.dump(*args)
            self.expect(r.returncode == 2, f"usage error {args}: status {r.returncode}")

    def debug_trace(self):
        if self.wine:
            return  # the traces go to the debugger there
        ini = self.path("win.ini")
        with open(ini, "w") as f:
            f.write("[Kestrix]\nDebug=1\n")
        env = dict(os.environ, QEL_WININI=ini)
        r = self.dump("info", self.path("sound.ksx"), env=env)
        self.expect("KestrOpen - file: " in r.stderr and "KestrOpen returned: " in r.stderr
                    and "KestrClose: " in r.stderr, "traces with Kestrix/Debug=1")
        r = self.dump("info", self.path("text.ksx"), env=env)
        self.expect("Wasn't a Kestrix file" in r.stderr, "trace of a refused file")


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__)
        return 2
    wine = sys.argv[2] if len(sys.argv) == 3 else None
    c = Checker(sys.argv[1], wine)
    try:
        c.pictures()
        c.line_modes()
        c.sounds()
        c.failures_are_reported()
        c.debug_trace()
    finally:
        shutil.rmtree(c.tmp, ignore_errors=True)
    print(f"{c.failures} failed")
    return 1 if c.failures else 0


if __name__ == "__main__":
    sys.exit(main())
