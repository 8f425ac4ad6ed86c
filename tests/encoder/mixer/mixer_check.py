#!/usr/bin/env python3
"""The mixer's outputs against zivodump and the independent container checker: every movie the
mixer tests left passes the checker; every mixed movie decodes to the very frames of its input;
a kept track decodes to the input track's samples exactly; a new track decodes to its WAV behind
the silence the delay asked for (numpy), as long as the movie at the rate in its header.

mixer_check.py TESTDIR ZIVODUMP [WINE-RUN]
"""
import glob
import os
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "writer"))
import zivo_container_check as container  # noqa: E402
from movie_check_util import Zivodump, snr, wav_samples  # noqa: E402

TESTDIR, TOOL = sys.argv[1], sys.argv[2]
WINE = sys.argv[3] if len(sys.argv) > 3 else None
zivodump = Zivodump(TOOL, WINE)
WORK = tempfile.mkdtemp(prefix='mixer-check-')
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print('FAIL:', what)


def decode_audio(movie, track, label):
    out = os.path.join(WORK, '%s.%d.wav' % (label, track))
    rc, err = zivodump('audio', movie, str(track), out)
    check(rc == 0, '%s: zivodump audio %d: %s' % (label, track, err))
    return wav_samples(out) if rc == 0 else (None, None)


def same_frames(output, reference, label):
    """The output decodes to the input's frames."""
    videos = []
    for name, tag in ((reference, 'in'), (output, 'out')):
        out = os.path.join(WORK, '%s.%s.y4m' % (label, tag))
        rc, err = zivodump('video', name, out)
        check(rc == 0, '%s: zivodump video %s: %s' % (label, tag, err))
        # The frames, without the stream header (its frame rate follows the movie's).
        videos.append(open(out, 'rb').read().split(b'\n', 1)[1] if rc == 0 else None)
    check(videos[0] is not None and videos[0] == videos[1],
          '%s: decoded frames differ from the input\'s' % label)


def mixed(line):
    output, reference, tracks = line.split()
    output, reference = os.path.join(TESTDIR, output), os.path.join(TESTDIR, reference)
    label = os.path.basename(output)
    problems, summary = container.check(open(output, 'rb').read())
    check(not problems, '%s: %s' % (label, '; '.join(problems[:5])))
    if problems:
        return
    same_frames(output, reference, label)
    frames = summary['frames']
    num, den = summary['rate']
    for t, item in enumerate(tracks.split(",")):
        kind, rest = item.split(":", 1)
        rate, decoded = decode_audio(output, t, label)
        if decoded is None:
            continue
        if kind == 'kept':
            rate_in, source = decode_audio(reference, int(rest), label + '.in')
            check(source is not None and rate == rate_in and np.array_equal(decoded, source),
                  '%s track %d: not the input track %s' % (label, t, rest))
            continue
        wav, silence = rest.rsplit(':', 1)
        wav_rate, source = wav_samples(os.path.join(TESTDIR, wav))
        check(rate == wav_rate, '%s track %d: rate %d, source %d' % (label, t, rate, wav_rate))
        # The movie's length at the rate in its header, in whole 4 bytes of PCM.
        channels = source.shape[1]
        due = (frames * rate * channels * 2 * den // num + 3) // 4 * 4 // (2 * channels)
        check(decoded.shape[0] == due,
              '%s track %d: %d samples, the movie lasts %d' % (label, t, decoded.shape[0], due))
        lead = int(silence) // (2 * channels)
        expected = np.concatenate([np.zeros((lead, channels)), source])[:decoded.shape[0]]
        s = snr(expected, decoded)
        # A track placed a frame off, or with the silence missing, falls far below this.
        shifted = snr(np.concatenate([np.zeros((lead + 441, channels)), source])[:decoded.shape[0]],
                      decoded)
        print('%s track %d (%s, %d silent samples): SNR %.1f dB (%.1f dB shifted by 441)'
              % (label, t, os.path.basename(wav), lead, s, shifted))
        check(s > 8, '%s track %d: SNR %.1f dB' % (label, t, s))
        check(shifted < s - 6, '%s track %d: the placement is not what decides the SNR' % (label, t))
        if lead:
            quiet = np.sqrt(np.mean(decoded[:max(lead - 1024, 1)] ** 2))
            check(quiet < 200, '%s track %d: %.0f RMS in the silence' % (label, t, quiet))


def main():
    manifest = os.path.join(TESTDIR, 'mixer-work', 'cases', 'manifest.txt')
    lines = [l for l in open(manifest).read().splitlines() if l.strip()]
    check(len(lines) >= 10, 'manifest has %d movies' % len(lines))
    for line in lines:
        mixed(line)
    # The Win32 build's mix through the DLL's export, when it ran.
    export = os.path.join(TESTDIR, 'mixer-work', 'export.ziv')
    if os.path.exists(export):
        same_frames(export, os.path.join(TESTDIR, 'mixer-work', 'inputs', 'input.ziv'), 'export')
    movies = sorted(glob.glob(os.path.join(TESTDIR, 'mixer-work', '**', '*.ziv'), recursive=True))
    check(len(movies) >= 12, '%d movies to check' % len(movies))
    for name in movies:
        problems, _ = container.check(open(name, 'rb').read())
        check(not problems, '%s: %s' % (name, '; '.join(problems[:5])))
    print('%d mixed movies decoded, %d movies checked' % (len(lines), len(movies)))
    if failures:
        print('%d failures' % len(failures))
        return 1
    print('mixer_check: all passed')
    return 0


sys.exit(main())
