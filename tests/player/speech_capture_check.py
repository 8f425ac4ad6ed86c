#!/usr/bin/python3
"""speech_capture_check.py CAPTURE.wav TRACK.wav: the sound captured while the player played
(through Wine and the ALSA file device, which runs faster than real time, so the player's feed
may fall behind and start again) holds the movie's track: at least 60 % of the stretches of 40 ms
in the capture that are not silent are found in the track (zivodump's decoding) with a
normalised correlation of at least 0.8, and together they make at least one second of it.
Reads 8-, 16- and 32-bit PCM WAV (channel 0; 32-bit samples may be floating point); a capture at
another rate is brought to the track's rate first."""
import sys
import wave

import numpy as np


def read(path):
    with wave.open(path, 'rb') as w:
        rate, channels, width, n = w.getframerate(), w.getnchannels(), w.getsampwidth(), w.getnframes()
        raw = w.readframes(n)
    kinds = {1: (np.uint8, 128, 128), 2: ('<i2', 0, 32768), 4: ('<i4', 0, 2 ** 31)}
    kind, offset, scale = kinds[width]
    x = (np.frombuffer(raw, dtype=kind).astype(np.float64) - offset) / scale
    if width == 4:
        # Wine's mixer may hand the device floating-point samples under a PCM header.
        f = np.frombuffer(raw, dtype='<f4').astype(np.float64)
        if np.all(np.isfinite(f)) and np.max(np.abs(f), initial=0) <= 1.5:
            x = f
    return rate, x.reshape(-1, channels)[:, 0]


def main():
    crate, capture = read(sys.argv[1])
    trate, track = read(sys.argv[2])
    if crate != trate:
        t = np.arange(int(len(capture) * trate / crate)) * crate / trate
        capture = np.interp(t, np.arange(len(capture)), capture)
    n = int(0.04 * trate)
    # Correlation of every chunk with every position of the track at once, through the FFT.
    size = 1 << int(np.ceil(np.log2(len(track) + n)))
    spectrum = np.fft.rfft(track, size)
    energy = np.concatenate(([0.0], np.cumsum(track ** 2)))
    window = np.sqrt(np.maximum(energy[n:] - energy[:-n], 1e-12))
    loud = matched = 0
    for start in range(0, len(capture) - n, n):
        chunk = capture[start:start + n]
        level = np.sqrt(np.sum(chunk ** 2))
        if level / np.sqrt(n) < 0.02:
            continue
        loud += 1
        corr = np.fft.irfft(spectrum * np.conj(np.fft.rfft(chunk, size)), size)[:len(window)]
        if np.max(corr / (window * level)) >= 0.8:
            matched += 1
    seconds = matched * n / trate
    print(f'capture: {len(capture) / trate:.2f} s at {trate} Hz, {loud} loud stretches, '
          f'{matched} found in the track ({seconds:.2f} s)')
    if loud == 0:
        sys.exit('no sound in the capture')
    if matched < 0.6 * loud or seconds < 1.0:
        sys.exit('the capture does not hold the track')


if __name__ == '__main__':
    main()
