#!/usr/bin/env python3
"""The whole encodes against zivodump: every frame zivodump decodes equals the encoder's
reconstruction, so does every alpha plane, and every sound track decodes to as many samples as
its WAV holds, close to it (numpy). Every movie the writer tests left (finished movies and the
copies taken after flushes) passes the independent container checker.

writer_check.py TESTDIR ZIVODUMP [WINE-RUN]
"""
import glob
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import zivo_container_check as container  # noqa: E402
from movie_check_util import Zivodump, snr, wav_samples  # noqa: E402

TESTDIR, TOOL = sys.argv[1], sys.argv[2]
WINE = sys.argv[3] if len(sys.argv) > 3 else None
zivodump = Zivodump(TOOL, WINE)
WORK = tempfile.mkdtemp(prefix='writer-check-')
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print('FAIL:', what)


def y4m_frames(name):
    """The frames of a 4:2:0 YUV4MPEG2 file, each Y then U then V at the picture size."""
    data = open(name, 'rb').read()
    header_end = data.index(b'\n') + 1
    fields = data[:header_end].split()
    w = int([f for f in fields if f.startswith(b'W')][0][1:])
    h = int([f for f in fields if f.startswith(b'H')][0][1:])
    size = w * h + 2 * ((w + 1) // 2) * ((h + 1) // 2)
    frames, at = [], header_end
    while at < len(data):
        assert data[at:at + 6] == b'FRAME\n', 'frame marker'
        frames.append(data[at + 6:at + 6 + size])
        at += 6 + size
    return frames


def movie(line):
    name, recon, alpha, wavs = line.split()
    name, recon = os.path.join(TESTDIR, name), os.path.join(TESTDIR, recon)
    label = os.path.basename(name)
    out = os.path.join(WORK, label + '.y4m')
    rc, err = zivodump('video', name, out)
    check(rc == 0, '%s: zivodump video: %s' % (label, err))
    if rc == 0:
        expected = open(recon, 'rb').read()
        frames = y4m_frames(out)
        size = len(frames[0]) if frames else 0
        check(size and len(frames) * size == len(expected), '%s: %d frames decoded' % (label, len(frames)))
        for k, frame in enumerate(frames):
            if frame != expected[k * size:(k + 1) * size]:
                check(False, '%s: frame %d differs from the reconstruction' % (label, k + 1))
                break
    if alpha != '-':
        out = os.path.join(WORK, label + '.alpha')
        rc, err = zivodump('alpha', name, out)
        check(rc == 0, '%s: zivodump alpha: %s' % (label, err))
        if rc == 0:
            check(open(out, 'rb').read() == open(os.path.join(TESTDIR, alpha), 'rb').read(),
                  '%s: alpha planes differ from the reconstruction' % label)
    if wavs == '-':
        return
    for t, wav in enumerate(wavs.split(',')):
        out = os.path.join(WORK, '%s.%d.wav' % (label, t))
        rc, err = zivodump('audio', name, str(t), out)
        check(rc == 0, '%s: zivodump audio %d: %s' % (label, t, err))
        if rc:
            continue
        rate, source = wav_samples(os.path.join(TESTDIR, wav))
        drate, decoded = wav_samples(out)
        check(drate == rate, '%s track %d: rate %d, source %d' % (label, t, drate, rate))
        check(decoded.shape == source.shape,
              '%s track %d: %s samples, source %s' % (label, t, decoded.shape, source.shape))
        if decoded.shape == source.shape:
            # Even the lossiest setting of these movies keeps the sound above its noise; a track
            # shifted by a millisecond, or another track's sound, would not be.
            s = snr(source, decoded)
            print('%s track %d (%s): SNR %.1f dB' % (label, t, os.path.basename(wav), s))
            check(s > 4, '%s track %d: SNR %.1f dB' % (label, t, s))


def main():
    manifest = os.path.join(TESTDIR, 'writer-work', 'whole', 'manifest.txt')
    lines = [l for l in open(manifest).read().splitlines() if l.strip()]
    check(len(lines) >= 3, 'manifest has %d movies' % len(lines))
    for line in lines:
        movie(line)
    finished = sorted(glob.glob(os.path.join(TESTDIR, 'writer-work', '**', '*.ziv'), recursive=True))
    partial = sorted(glob.glob(os.path.join(TESTDIR, 'writer-work', '**', '*.part'), recursive=True))
    check(len(finished) >= 5 and len(partial) >= 5,
          '%d movies and %d copies to check' % (len(finished), len(partial)))
    for names, is_partial in ((finished, False), (partial, True)):
        for name in names:
            problems, summary = container.check(open(name, 'rb').read(), is_partial)
            check(not problems, '%s: %s' % (name, '; '.join(problems[:5])))
    print('%d movies, %d copies checked' % (len(finished), len(partial)))
    if failures:
        print('%d failures' % len(failures))
        return 1
    print('writer_check: all passed')
    return 0


sys.exit(main())
