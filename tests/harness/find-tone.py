#!/usr/bin/python3
"""find-tone.py WAV FREQ MIN_SECONDS: checks that the captured sound holds a tone of FREQ Hz
(the strongest spectral peak, within 1 %) lasting at least MIN_SECONDS. Prints what it found."""
import sys
import wave

import numpy as np

path, freq, min_seconds = sys.argv[1], float(sys.argv[2]), float(sys.argv[3])
with wave.open(path, 'rb') as w:
    rate, channels, width, n = w.getframerate(), w.getnchannels(), w.getsampwidth(), w.getnframes()
    raw = w.readframes(n)
if width == 2:
    data = np.frombuffer(raw, dtype='<i2').astype(np.float64)
elif width == 1:
    data = (np.frombuffer(raw, dtype=np.uint8).astype(np.float64) - 128) * 256
elif width == 4:
    data = np.frombuffer(raw, dtype='<i4').astype(np.float64) / 65536
else:
    sys.exit(f"unexpected sample width {width}")
data = data.reshape(-1, channels)[:, 0]
loud = np.nonzero(np.abs(data) > 1000)[0]
if len(loud) == 0:
    sys.exit("no sound in the capture")
tone = data[loud[0]:loud[-1] + 1]
seconds = len(tone) / rate
spectrum = np.abs(np.fft.rfft(tone * np.hanning(len(tone))))
peak = np.argmax(spectrum) * rate / len(tone)
print(f"rate={rate} channels={channels} bits={8 * width} sound={seconds:.3f}s peak={peak:.1f}Hz")
if abs(peak - freq) > freq * 0.01:
    sys.exit(f"peak {peak:.1f} Hz is not {freq} Hz")
if seconds < min_seconds:
    sys.exit(f"only {seconds:.3f} s of sound")
