#!/usr/bin/python3
"""Reference data for the audio codec tests, computed with numpy from the written rules alone.

  audio_reference.py transforms OUT   real FFT and DCT of random inputs, every codec length
  audio_reference.py frames OUT       coded audio frames built bit by bit, and the samples that
                                      decoding them must give

Everything is little-endian. transforms: b"FFX1", u32 count, then per case u32 n, u32 kind
(0 forward FFT, 1 inverse FFT, 2 forward DCT, 3 inverse DCT), n float32 inputs, n float64
results. frames: b"AFX1", u32 count, then per case u32 name length, name, u32 rate, channels,
variant (0 DCT, 1 real FFT), frames, and per frame u32 packet bytes, the packet, u32 samples,
that many int16.
"""
import struct
import sys

import numpy as np

EDGES = [0, 100, 200, 300, 400, 510, 630, 770, 920, 1080, 1270, 1480, 1720, 2000, 2320, 2700,
         3150, 3700, 4400, 5300, 6400, 7700, 9500, 12000, 15500]
RUNS = [2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 32, 64]


# ---- transforms -------------------------------------------------------------------------------

def fft_forward(x):
    n = len(x)
    f = np.fft.rfft(x.astype(np.float64))
    out = np.empty(n)
    out[0] = f[0].real
    out[1] = f[n // 2].real
    out[2::2] = f[1:n // 2].real
    out[3::2] = -f[1:n // 2].imag  # the codec's sine terms carry the opposite sign
    return out


def fft_inverse(d):
    n = len(d)
    y = np.zeros(n // 2 + 1, dtype=complex)
    y[0] = d[0]
    y[n // 2] = d[1]
    y[1:n // 2] = d[2::2] - 1j * d[3::2]
    return np.fft.irfft(y, n) * (n / 2)


def dct_matrix(n):
    j = np.arange(n)
    return np.cos(np.pi * np.outer(j + 0.5, np.arange(n)) / n)  # [j, k]


def dct_forward(x):
    return dct_matrix(len(x)).T @ x.astype(np.float64)


def dct_inverse(c):
    return dct_matrix(len(c)) @ c.astype(np.float64)


def transforms(out):
    rng = np.random.default_rng(2113)
    cases = []
    for bits in range(2, 13):
        n = 1 << bits
        for kind, fn in enumerate((fft_forward, fft_inverse, dct_forward, dct_inverse)):
            x = rng.uniform(-32768, 32768, n).astype(np.float32)
            cases.append((n, kind, x, fn(x)))
    with open(out, "wb") as f:
        f.write(b"FFX1" + struct.pack("<I", len(cases)))
        for n, kind, x, y in cases:
            f.write(struct.pack("<II", n, kind))
            f.write(x.astype("<f4").tobytes())
            f.write(y.astype("<f8").tobytes())


# ---- coded frames ----------------------------------------------------------------------------

class Bits:
    def __init__(self):
        self.value = 0
        self.count = 0

    def put(self, v, n):
        assert 0 <= v < (1 << n)
        self.value |= v << self.count
        self.count += n

    def packet(self):
        words = (self.count + 31) // 32
        return self.value.to_bytes(4 * words, "little")


def geometry(rate, channels, variant):
    length = 2048 if rate >= 44100 else 1024 if rate >= 22050 else 512
    n = length if variant == 0 else length * channels
    t = channels if variant == 0 else 1
    band_rate = rate if variant == 0 else rate * channels
    half = (band_rate + 1) // 2
    k = sum(1 for e in EDGES if e < half)
    bounds = [max(1, EDGES[i] * (n // 2) // half) for i in range(k)] + [n // 2]
    b = 2 * length * channels
    return n, t, k, bounds, b, b // 16


def float29(field):
    e, m, s = field & 31, (field >> 5) & 0x7FFFFF, (field >> 28) & 1
    v = 0.0 if e > 23 else m * 2.0 ** (e - 23)
    return -v if s else v


def band_scale(q):
    x = np.float32(q) * np.float32(0.0664)  # the product in single precision
    return float(np.float32(10.0 ** float(x)))


def random_transform(rng, bits, n, k, bounds, silent):
    """Writes one transform's syntax with random values; returns its dequantised coefficients."""
    c = np.zeros(n)
    for i in range(2):
        e = int(rng.choice([0, 3, 9, 12, 14, 16, 23, 24, 31]))
        if e == 23:
            m = int(rng.integers(0, 64))  # small values with the largest exponent
        else:
            m = int(rng.integers(0, 1 << 23))
        field = e | m << 5 | int(rng.integers(0, 2)) << 28
        bits.put(field, 29)
        c[i] = float29(field)
    qs = [int(rng.integers(0, 61)) for _ in range(k)]
    for q in qs:
        bits.put(q, 8)
    scales = [band_scale(q) for q in qs]
    band_of = np.zeros(n, dtype=int)
    for b in range(k):
        band_of[2 * bounds[b]:2 * bounds[b + 1]] = b
    j = 2
    while j < n:
        if rng.integers(0, 3) == 0:
            idx = int(rng.integers(0, 16))
            bits.put(1, 1)
            bits.put(idx, 4)
            run = 8 * RUNS[idx]
        else:
            bits.put(0, 1)
            run = 8
        run = min(run, n - j)
        # A width that keeps the output in range for this band's scale, sometimes zero.
        s = scales[band_of[j]]
        w = 0 if silent or rng.integers(0, 5) == 0 else int(
            np.clip(np.log2(max(1.0, 1500.0 / s)), 1, 15))
        bits.put(w, 4)
        for i in range(j, j + run):
            if w == 0:
                continue
            mag = int(rng.integers(0, 1 << w))
            bits.put(mag, w)
            if mag:
                neg = int(rng.integers(0, 2))
                bits.put(neg, 1)
                c[i] = (-mag if neg else mag) * scales[band_of[i]]
        j += run
    return c


def decode_model(coefs, n, t, variant):
    outs = []
    for c in coefs:
        y = dct_inverse(c) if variant == 0 else fft_inverse(c)
        outs.append(y * (2.0 / np.sqrt(n)))
    v = outs[0] if t == 1 else np.stack(outs, axis=1).reshape(-1)
    return np.clip(np.rint(v), -32768, 32767).astype(np.int64)


def frames(out):
    rng = np.random.default_rng(2112)
    cases = []
    setups = [("8000 mono dct", 8000, 1, 0), ("11025 stereo dct", 11025, 2, 0),
              ("22050 mono fft", 22050, 1, 1), ("22050 stereo fft", 22050, 2, 1),
              ("44100 mono dct", 44100, 1, 0), ("44100 stereo dct", 44100, 2, 0),
              ("44100 stereo fft", 44100, 2, 1), ("32000 mono fft", 32000, 1, 1)]
    for name, rate, ch, variant in setups:
        n, t, k, bounds, b, v = geometry(rate, ch, variant)
        tail = None
        frame_list = []
        for f in range(4):
            bits = Bits()
            if variant == 0:
                bits.put(0, 2)
            coefs = [random_transform(rng, bits, n, k, bounds, silent=(f == 2))
                     for _ in range(t)]
            samples = decode_model(coefs, n, t, variant)
            nv = v // 2
            if tail is not None:
                i = np.arange(nv)
                samples[:nv] = (tail * (nv - i) + samples[:nv] * i) // nv
            tail = samples[len(samples) - nv:].copy()
            frame_list.append((bits.packet(), samples[:(b - v) // 2]))
        cases.append((name, rate, ch, variant, frame_list))
    with open(out, "wb") as f:
        f.write(b"AFX1" + struct.pack("<I", len(cases)))
        for name, rate, ch, variant, frame_list in cases:
            nb = name.encode()
            f.write(struct.pack("<I", len(nb)) + nb)
            f.write(struct.pack("<IIII", rate, ch, variant, len(frame_list)))
            for packet, samples in frame_list:
                f.write(struct.pack("<I", len(packet)) + packet)
                f.write(struct.pack("<I", len(samples)) + samples.astype("<i2").tobytes())


if __name__ == "__main__":
    {"transforms": transforms, "frames": frames}[sys.argv[1]](sys.argv[2])
