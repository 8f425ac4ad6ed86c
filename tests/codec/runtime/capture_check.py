#!/usr/bin/python3
"""capture_check.py WAV FREQ SECONDS: checks a captured playback of a tone: the strongest
frequency is FREQ (within 1 %), the tone lasts SECONDS (from 0.05 s less to 0.1 s more), and
inside it no stretch of 20 ms or more is silent. Reads 8-, 16- and 32-bit PCM WAV (channel 0)."""
import sys
import wave

import numpy as np

path, freq, seconds = sys.argv[1], float(sys.argv[2]), float(sys.argv[3])
with wave.open(path, 'rb') as w:
    rate, channels, width, n = w.getframerate(), w.getnchannels(), w.getsampwidth(), w.getnframes()
    raw = w.readframes(n)
kinds = {1: (np.uint8, 128, 128), 2: ('<i2', 0, 32768), 4: ('<i4', 0, 2 ** 31)}
if width not in kinds:
    sys.exit(f'unexpected sample width {width}')
kind, offset, scale = kinds[width]
x = (np.frombuffer(raw, dtype=kind).astype(np.float64) - offset) / scale
x = x.reshape(-1, channels)[:, 0]
loud = np.nonzero(np.abs(x) > 0.05)[0]
if len(loud) == 0:
    sys.exit('no sound in the capture')
tone = x[loud[0]:loud[-1] + 1]
length = len(tone) / rate
spectrum = np.abs(np.fft.rfft(tone * np.hanning(len(tone))))
peak = np.argmax(spectrum) * rate / len(tone)
# Silence inside the tone: samples far below its level, one after another. A sine is that quiet
# for a sample or two around each zero crossing only.
level = np.percentile(np.abs(tone), 95)
quiet = np.abs(tone) < 0.1 * level
edges = np.diff(np.concatenate(([0], quiet.astype(np.int8), [0])))
runs = np.nonzero(edges == -1)[0] - np.nonzero(edges == 1)[0]
gap = (runs.max() if len(runs) else 0) / rate
print(f'rate={rate} channels={channels} bits={8 * width} tone={length:.3f}s peak={peak:.1f}Hz '
      f'longest_gap={1000 * gap:.1f}ms')
failures = []
if abs(peak - freq) > freq * 0.01:
    failures.append(f'peak {peak:.1f} Hz is not {freq} Hz')
if not seconds - 0.05 <= length <= seconds + 0.1:
    failures.append(f'the tone lasts {length:.3f} s, not {seconds} s')
if gap >= 0.02:
    failures.append(f'a gap of {1000 * gap:.1f} ms inside the tone')
if failures:
    sys.exit('; '.join(failures))
