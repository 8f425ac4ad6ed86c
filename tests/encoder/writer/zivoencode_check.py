#!/usr/bin/env python3
"""zivoencode from the outside, on material made by GStreamer, sox, espeak-ng and numpy.

zivoencode_check.py checks ZIVOENCODE ZIVODUMP [WINE-RUN]
  lossless encodes (a budget far above the frame's size) decode to exactly the planes numpy
  computes from the input pixels; a movie with two WAV tracks carries their ids, rates, codings
  and lengths, its keyframe schedule and scale mode; bad command lines and inputs give a message
  and no file; a full disk (a small tmpfs: mounting needs root) gives an error and leaves an
  existing output alone.
zivoencode_check.py same-bytes ZIVOENCODE NATIVE-ZIVOENCODE WINE-RUN
  the Win32 tool under Wine writes the same bytes as the native tool (a failure when the native
  tool has not been built: scripts/test builds the native preset first).
"""
import os
import shutil
import subprocess
import sys
import tempfile

import numpy as np
import skimage.data

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import zivo_container_check as container  # noqa: E402

MODE = sys.argv[1]
WORK = tempfile.mkdtemp(prefix='zivoencode-')
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print('FAIL:', what)
    return cond


def run(tool, wine, *args):
    def path(a):
        return 'Z:' + a.replace('/', '\\') if wine and a.startswith('/') else a
    cmd = ([wine] if wine else []) + [tool] + [path(a) for a in args]
    r = subprocess.run(cmd, capture_output=True, timeout=600)
    return r.returncode, r.stderr.decode(errors='replace')


def quiet(*cmd):
    subprocess.run(cmd, check=True, capture_output=True, env=dict(os.environ, SOX_OPTS='-V1 -D -R'))


def gst_frames(pattern, width, height, frames, extra=()):
    name = os.path.join(WORK, '%s_%dx%d.bgra' % (pattern, width, height))
    quiet('gst-launch-1.0', '-q', 'videotestsrc', 'pattern=' + pattern, 'num-buffers=%d' % frames,
          *extra, '!', 'video/x-raw,format=BGRA,width=%d,height=%d' % (width, height),
          '!', 'filesink', 'location=' + name)
    return name


def photo_frames(width, height, frames, seed):
    """Crops of a photograph moving across it, with an alpha of random bytes."""
    rng = np.random.default_rng(seed)
    rgb = skimage.data.coffee()
    out = np.zeros((frames, height, width, 4), np.uint8)
    for k in range(frames):
        crop = rgb[40 + 3 * k:40 + 3 * k + height, 100 + 5 * k:100 + 5 * k + width]
        out[k, ..., 0], out[k, ..., 1], out[k, ..., 2] = crop[..., 2], crop[..., 1], crop[..., 0]
        out[k, ..., 3] = rng.integers(0, 256, (height, width))
    return out


def planes(bgra):
    """Y, Cb and Cr of 32-bit pixels as the format defines them, at the picture's sizes."""
    b, g, r = (bgra[..., i].astype(np.int64) for i in range(3))
    y = ((100 * b + 516 * g + 263 * r) >> 10) + 16
    h, w = y.shape
    pad = ((0, h % 2), (0, w % 2))
    r4, g4, b4 = (np.pad(c, pad, mode='edge') for c in (r, g, b))

    def sum4(c):
        return c[0::2, 0::2] + c[0::2, 1::2] + c[1::2, 0::2] + c[1::2, 1::2]
    r4, g4, b4 = sum4(r4), sum4(g4), sum4(b4)

    def div(v):  # toward zero
        return np.sign(v) * (np.abs(v) // 4096)
    cr = (div(450 * r4 - 377 * g4 - 73 * b4) + 128) % 256
    cb = (div(450 * b4 - 298 * g4 - 152 * r4) + 128) % 256
    return y.astype(np.uint8), cb.astype(np.uint8), cr.astype(np.uint8)


def y4m(name):
    data = open(name, 'rb').read()
    end = data.index(b'\n') + 1
    fields = data[:end].split()
    w = int([f for f in fields if f.startswith(b'W')][0][1:])
    h = int([f for f in fields if f.startswith(b'H')][0][1:])
    cw, ch = (w + 1) // 2, (h + 1) // 2
    size = w * h + 2 * cw * ch
    frames = []
    at = end
    while at < len(data):
        f = np.frombuffer(data[at + 6:at + 6 + size], np.uint8)
        frames.append((f[:w * h].reshape(h, w), f[w * h:w * h + cw * ch].reshape(ch, cw),
                       f[w * h + cw * ch:].reshape(ch, cw)))
        at += 6 + size
    return frames


def info(tool, wine, movie):
    rc = subprocess.run(([wine] if wine else []) + [tool, 'info', movie if not wine else
                        'Z:' + movie.replace('/', '\\')], capture_output=True, timeout=120)
    return dict(line.split('=', 1) for line in rc.stdout.decode().split())


def wav_samples(name):
    data = open(name, 'rb').read()
    at = 12
    while at + 8 <= len(data):
        tag, size = data[at:at + 4], int.from_bytes(data[at + 4:at + 8], 'little')
        if tag == b'data':
            return size // 2
        at += 8 + size + (size & 1)
    return -1


def sound(name, rate, channels, seconds, kind):
    out = os.path.join(WORK, name)
    fmt = ['-r', str(rate), '-c', str(channels), '-b', '16', '-e', 'signed-integer']
    if kind == 'speech':
        src = os.path.join(WORK, 'espeak.wav')
        quiet('espeak-ng', '-w', src, 'Frames and sound, one after the other.')
        quiet('sox', src, *fmt, out, 'rate', '-h', str(rate), 'pad', '0', str(seconds),
              'trim', '0', str(seconds))
    else:
        quiet('sox', '-n', *fmt, out, 'synth', str(seconds), 'sine', '300:3000', 'vol', '0.5')
    return out


def lossless(tool, dump, wine):
    for label, width, height, grey in (('odd-alpha', 37, 21, False), ('grey', 64, 40, True)):
        frames = photo_frames(width, height, 3, 1)
        raw = os.path.join(WORK, label + '.bgra')
        frames.tofile(raw)
        movie = os.path.join(WORK, label + '.ziv')
        extra = ['--grey'] if grey else ['--alpha']
        rc, err = run(tool, wine, '--size', '%dx%d' % (width, height), '--rate', '25/1',
                      '--target', '400000', '--max', '400000', *extra, raw, movie)
        if not check(rc == 0, '%s: zivoencode: %s' % (label, err)):
            continue
        out = os.path.join(WORK, label + '.y4m')
        rc, err = run(dump, wine, 'video', movie, out)
        check(rc == 0, '%s: zivodump: %s' % (label, err))
        decoded = y4m(out)
        check(len(decoded) == 3, '%s: %d frames' % (label, len(decoded)))
        for k, (y, cb, cr) in enumerate(decoded):
            ey, ecb, ecr = planes(frames[k])
            check(np.array_equal(y, ey), '%s frame %d: Y differs from numpy' % (label, k + 1))
            if grey:
                check((cb == 128).all() and (cr == 128).all(), '%s: chroma of a grey movie' % label)
            else:
                check(np.array_equal(cb, ecb) and np.array_equal(cr, ecr),
                      '%s frame %d: chroma differs from numpy' % (label, k + 1))
        if not grey:
            out = os.path.join(WORK, label + '.alpha')
            rc, err = run(dump, wine, 'alpha', movie, out)
            got = np.fromfile(out, np.uint8) if rc == 0 else None
            check(got is not None and np.array_equal(got, frames[..., 3].ravel()),
                  '%s: alpha differs from the input' % label)
        problems, _ = container.check(open(movie, 'rb').read())
        check(not problems, '%s: %s' % (label, problems))


def with_sound(tool, dump, wine):
    raw = gst_frames('ball', 96, 64, 25, ['motion=sweep'])
    a = sound('tone.wav', 22050, 1, 1.0, 'sweep')
    b = sound('speech.wav', 44100, 2, 1.0, 'speech')
    movie = os.path.join(WORK, 'sound.ziv')
    rc, err = run(tool, wine, '--size', '96x64', '--rate', '25/1', '--target', '3000', '--key', '10',
                  '--lookahead', '5', '--threads', '2', '--scale', '3', '--wav', a, '--wav', b,
                  '--quality', '104', raw, movie)
    if not check(rc == 0, 'sound: zivoencode: %s' % err):
        return
    check('frame 25 of 25' in err, 'progress reaches the last frame')
    i = info(dump, wine, movie)
    expected = {'frames': '25', 'tracks': '2', 'scale': '3', 'rate': '25/1', 'track.0.id': '1',
                'track.0.rate': '22050', 'track.0.channels': '1', 'track.0.variant': 'dct',
                'track.1.id': '2', 'track.1.rate': '44100', 'track.1.channels': '2',
                'track.1.variant': 'fft'}
    for k, v in expected.items():
        check(i.get(k) == v, 'sound: info %s=%s, expected %s' % (k, i.get(k), v))
    problems, summary = container.check(open(movie, 'rb').read())
    check(not problems, 'sound: %s' % problems)
    check(summary.get('keyframes') == [1, 10, 20], 'sound: keyframes %s' % summary.get('keyframes'))
    for t, wav in enumerate((a, b)):
        out = os.path.join(WORK, 'track%d.wav' % t)
        rc, err = run(dump, wine, 'audio', movie, str(t), out)
        check(rc == 0 and wav_samples(out) == wav_samples(wav),
              'sound: track %d has %d samples, its WAV %d' % (t, wav_samples(out), wav_samples(wav)))


def refusals(tool, wine):
    raw = gst_frames('smpte', 16, 16, 2)
    partial = os.path.join(WORK, 'partial.bgra')
    with open(partial, 'wb') as f:
        f.write(open(raw, 'rb').read()[:-4])
    eight = os.path.join(WORK, 'eight.wav')
    quiet('sox', '-n', '-r', '8000', '-c', '1', '-b', '8', '-e', 'unsigned-integer', eight,
          'synth', '0.1', 'sine', '440')
    wide = os.path.join(WORK, 'wide.bgra')
    np.zeros(4040 * 4, np.uint8).tofile(wide)
    out = os.path.join(WORK, 'refused.ziv')
    cases = [
        ('missing input', 1, ['--size', '16x16', '--rate', '25/1', os.path.join(WORK, 'none.bgra')]),
        ('partial frame', 1, ['--size', '16x16', '--rate', '25/1', partial]),
        ('too wide', 1, ['--size', '4040x1', '--rate', '25/1', wide]),
        ('8-bit WAV', 1, ['--size', '16x16', '--rate', '25/1', '--wav', eight, raw]),
        ('rate without denominator', 2, ['--size', '16x16', '--rate', '25/0', raw]),
        ('unknown option', 2, ['--size', '16x16', '--rate', '25/1', '--fast', raw]),
        ('quality before any WAV', 2, ['--size', '16x16', '--rate', '25/1', '--quality', '4', raw]),
    ]
    for what, status, args in cases:
        rc, err = run(tool, wine, *args, out)
        check(rc == status and 'zivoencode: ' in err, '%s: status %d, %r' % (what, rc, err))
        check(not os.path.exists(out) and not os.path.exists(out + '.tmp'), '%s: left a file' % what)
    rc, err = run(tool, wine, '--size', '4040x1', '--rate', '25/1', wide, out)
    check('4032' in err, 'the library says why a picture is too wide: %r' % err)


def full_disk(tool, wine):
    disk = os.path.join(WORK, 'small-disk')
    os.mkdir(disk)
    r = subprocess.run(['mount', '-t', 'tmpfs', '-o', 'size=128k', 'tmpfs', disk], capture_output=True)
    # Not a skip: a run that cannot mount (not root) has not tested the full disk.
    check(r.returncode == 0, 'full disk: mounting a tmpfs was refused (%s)' % r.stderr.decode().strip())
    if r.returncode != 0:
        return
    try:
        raw = gst_frames('snow', 160, 120, 12)
        wav = sound('disk.wav', 22050, 1, 0.5, 'sweep')
        movie = os.path.join(disk, 'full.ziv')
        with open(movie, 'wb') as f:
            f.write(b'the old movie')
        rc, err = run(tool, wine, '--size', '160x120', '--rate', '25/1', '--target', '60000',
                      '--max', '90000', '--wav', wav, raw, movie)
        check(rc == 1 and "couldn't write" in err, 'full disk: status %d, %r' % (rc, err))
        check(open(movie, 'rb').read() == b'the old movie', 'full disk: the old output was changed')
        check(not os.path.exists(movie + '.tmp'), 'full disk: the temporary file was left')
    finally:
        subprocess.run(['umount', disk])


def same_bytes(tool, native, wine):
    if not os.path.exists(native):
        print('same bytes: the native tool %s has not been built (build the native preset first)' % native)
        return 1
    zone = gst_frames('zone-plate', 176, 144, 12, ['kx2=20', 'ky2=20', 'kt=2'])
    photo = os.path.join(WORK, 'photo.bgra')
    photo_frames(96, 72, 8, 3).tofile(photo)
    a = sound('tone.wav', 22050, 1, 0.48, 'sweep')
    b = sound('speech.wav', 11025, 1, 0.48, 'speech')
    cases = [
        ('zone plate', ['--size', '176x144', '--rate', '25/1', '--target', '4000', '--key', '5',
                        '--lookahead', '4', zone]),
        ('alpha', ['--size', '96x72', '--rate', '30000/1001', '--target', '5000', '--alpha', photo]),
        ('two tracks', ['--size', '176x144', '--rate', '25/1', '--target', '3000', '--wav', a,
                        '--wav', b, '--quality', '104', zone]),
    ]
    for what, args in cases:
        mine, theirs = os.path.join(WORK, 'win32.ziv'), os.path.join(WORK, 'native.ziv')
        rc, err = run(tool, wine, *args, mine)
        check(rc == 0, '%s: Win32 tool: %s' % (what, err))
        rc, err = run(native, None, *args, theirs)
        check(rc == 0, '%s: native tool: %s' % (what, err))
        if rc == 0:
            check(open(mine, 'rb').read() == open(theirs, 'rb').read(),
                  '%s: the two builds wrote different bytes' % what)
    return 0


def main():
    status = 0
    if MODE == 'checks':
        tool, dump = sys.argv[2], sys.argv[3]
        wine = sys.argv[4] if len(sys.argv) > 4 else None
        lossless(tool, dump, wine)
        with_sound(tool, dump, wine)
        refusals(tool, wine)
        full_disk(tool, wine)
    else:
        status = same_bytes(sys.argv[2], sys.argv[3], sys.argv[4])
    shutil.rmtree(WORK, ignore_errors=True)
    if failures:
        print('%d failures' % len(failures))
        return 1
    print('zivoencode_check %s: passed' % MODE)
    return status


sys.exit(main())
