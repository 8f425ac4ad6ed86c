#!/usr/bin/python3
"""Signal-to-noise ratio of the audio round trips, measured with numpy against the sox and
espeak-ng sources, sample i against sample i (the codec must add no delay).

  audio_snr.py DIR            checks every result in DIR/roundtrip/results.csv against the floors
  audio_snr.py DIR --measure  prints the lowest SNR of each group instead
  audio_snr.py DIR --compare OTHER
                              checks that DIR decoded every round trip as OTHER did (another
                              build), to within one unit; a failure when OTHER has no results

The floors were measured once on this material and then fixed here with a margin. The real-FFT
variant codes a stereo track as one interleaved signal whose channel difference lands near the
top of the band range, far above the threshold of hearing that decides what is kept, so a stereo
track whose channels differ keeps little more than their mix: its floors stand apart.
"""
import csv
import os
import sys
import wave

import numpy as np

# Lowest acceptable SNR in dB per class, variant group and quality (0, 4, 12, 40): the measured
# minimum over rates and channel counts less 1 dB. Groups: "dct" (either channel count), "fft1"
# (real-FFT mono), "fft2" (real-FFT stereo); "-44k" for 44100 Hz, where the threshold of hearing
# drops everything above about 14 kHz, which costs white noise and the top of a sweep most.
FLOORS = {
    "pink": {
        "dct": (7.5, 5.5, 3.5, 0.0),
        "fft1": (5.0, 3.0, 2.0, -0.5),
        "fft2": (5.0, 3.5, 2.0, -0.5),
        "dct-44k": (7.5, 6.0, 4.0, 0.0),
        "fft1-44k": (7.5, 5.0, 2.5, -0.5),
        "fft2-44k": (7.5, 6.0, 2.5, -0.5),
    },
    "sine": {
        "dct": (13.5, 7.5, 1.0, -1.0),
        "fft1": (18.5, 15.0, 6.5, -1.0),
        "fft2": (1.5, 1.5, 1.0, -1.0),
        "dct-44k": (18.0, 8.0, 4.5, -1.0),
        "fft1-44k": (19.5, 15.0, 6.5, -1.0),
        "fft2-44k": (1.5, 1.5, 1.0, -0.5),
    },
    "speech": {
        "dct": (18.5, 15.0, 6.0, -1.0),
        "fft1": (18.5, 15.0, 7.0, -1.0),
        "fft2": (16.5, 14.0, 7.0, -1.0),
        "dct-44k": (18.5, 15.0, 7.0, -1.0),
        "fft1-44k": (19.0, 15.0, 7.5, -1.0),
        "fft2-44k": (18.0, 14.5, 7.5, -1.0),
    },
    "square": {
        "dct": (17.0, 13.0, 5.5, -1.0),
        "fft1": (18.5, 14.5, 10.5, -1.5),
        "fft2": (17.5, 15.5, 8.5, -1.5),
        "dct-44k": (17.5, 12.5, 6.0, -0.5),
        "fft1-44k": (18.0, 17.5, 11.5, 1.0),
        "fft2-44k": (17.0, 16.0, 12.0, 5.0),
    },
    "sweep": {
        "dct": (18.0, 14.5, 7.0, -1.0),
        "fft1": (18.5, 15.0, 7.0, -1.5),
        "fft2": (11.0, 10.0, 5.5, -1.0),
        "dct-44k": (7.5, 7.0, 4.0, -1.0),
        "fft1-44k": (7.5, 7.0, 4.0, -1.5),
        "fft2-44k": (5.5, 5.0, 3.5, -1.0),
    },
    "white": {
        "dct": (14.0, 13.0, 7.0, -1.0),
        "fft1": (14.0, 12.5, 7.0, -1.5),
        "fft2": (9.0, 7.0, 5.0, -1.5),
        "dct-44k": (3.5, 3.0, 2.0, -1.0),
        "fft1-44k": (3.5, 3.0, 2.0, -1.0),
        "fft2-44k": (3.0, 2.5, 1.5, -1.0),
    },
}
QUALITIES = (0, 4, 12, 40)
SILENCE_PEAK = 0  # silence must decode to exact silence


def group(variant, channels, rate):
    return ("dct" if variant == "dct" else "fft%d" % channels) + ("-44k" if rate >= 44100 else "")


def load_wav(path):
    with wave.open(path) as w:
        return np.frombuffer(w.readframes(w.getnframes()), "<i2").astype(np.float64)


def snr_db(x, y):
    err = np.sum((x - y) ** 2)
    sig = np.sum(x ** 2)
    return float("inf") if err == 0 else 10 * np.log10(sig / err)


def best_lag(x, y, channels, span=64):
    """The lag (in sample frames) at which the decoded sound lines up best with the source."""
    a = x.reshape(-1, channels)[:, 0]
    b = y.reshape(-1, channels)[:, 0]
    n = len(a) - 2 * span
    scores = [np.dot(a[span:span + n], b[span + lag:span + lag + n]) for lag in range(-span, span + 1)]
    return int(np.argmax(scores)) - span


def compare(root, other):
    theirs = os.path.join(other, "roundtrip", "results.csv")
    if not os.path.exists(theirs):
        print("no results of the native build in", other, "(build and test the native preset first)")
        return 1
    ours = {r[0] + " " + r[4] + " " + r[5]: r for r in csv.reader(open(os.path.join(root, "roundtrip", "results.csv")))}
    failures = 0
    for r in csv.reader(open(theirs)):
        key = r[0] + " " + r[4] + " " + r[5]
        a = np.fromfile(os.path.join(other, r[8]), "<i2").astype(np.int64)
        b = np.fromfile(os.path.join(root, ours[key][8]), "<i2").astype(np.int64) if key in ours else None
        if b is None or a.shape != b.shape or np.max(np.abs(a - b), initial=0) > 1:
            print("FAIL %s: decoded differently" % key)
            failures += 1
    print("%d round trips compared, %d differ" % (len(ours), failures))
    return 1 if failures else 0


def main():
    root = sys.argv[1]
    if "--compare" in sys.argv:
        return compare(root, sys.argv[sys.argv.index("--compare") + 1])
    measure = "--measure" in sys.argv
    rows = list(csv.reader(open(os.path.join(root, "roundtrip", "results.csv"))))
    if not rows:
        print("no round-trip results")
        return 1
    lowest = {}
    failures = []
    for name, cls, rate, ch, variant, quality, coded, src, out in rows:
        ch, quality = int(ch), int(quality)
        x = load_wav(os.path.join(root, src))
        y = np.fromfile(os.path.join(root, out), "<i2").astype(np.float64)
        case = "%s %s q%d" % (name, variant, quality)
        if len(x) != len(y):
            failures.append("%s: %d samples decoded from %d" % (case, len(y), len(x)))
            continue
        if cls == "silence":
            peak = np.max(np.abs(y))
            if peak > SILENCE_PEAK:
                failures.append("%s: silence decodes with peak %d" % (case, peak))
            continue
        s = snr_db(x, y)
        key = (cls, group(variant, ch, int(rate)), quality)
        lowest[key] = min(lowest.get(key, float("inf")), s)
        if not measure:
            floor = FLOORS.get(cls, {}).get(key[1], {})
            floor = floor[QUALITIES.index(quality)] if quality in QUALITIES and floor else None
            if floor is None:
                failures.append("%s: no floor for %s" % (case, key))
            elif s < floor:
                failures.append("%s: SNR %.2f dB below the floor %.1f dB" % (case, s, floor))
            if quality == 0 and cls in ("speech", "white", "pink", "sweep"):
                lag = best_lag(x, y, ch)
                if lag != 0:
                    failures.append("%s: decoded sound lines up at lag %d" % (case, lag))
    if measure:
        for key in sorted(lowest):
            print("    (%r, %r, %d): %.2f," % (key[0], key[1], key[2], lowest[key]))
        return 0
    for f in failures:
        print("FAIL", f)
    print("%d round trips checked, %d failures" % (len(rows), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
