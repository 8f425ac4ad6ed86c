#!/usr/bin/python3
"""What reading the qtmux movies must give, worked out with numpy from what went into the muxer.

  qt_expected.py pan PHOTO.ppm W H N OUT.rgb   N frames of a W x H pan over the photograph (and
                                               OUT.rgb.gst with rows padded to 4 bytes)
  qt_expected.py expect DIR                    the expected pictures (.bgra) and sound (.out)

Pictures are BGRA. The 4:2:2 conversion is BT.601 studio range in Q15 fixed point, each product
truncated toward zero, luminance clamped to 16..235 first, the sum clamped to 0..255, two pixels
sharing one chroma pair. Sound is delivered as 16-bit little-endian signed or 8-bit unsigned;
wider samples keep their top 16 bits."""
import os
import sys

import numpy as np


def read_ppm(path):
    data = open(path, 'rb').read()
    parts = data.split(maxsplit=4)
    assert parts[0] == b'P6'
    w, h = int(parts[1]), int(parts[2])
    return np.frombuffer(parts[4][:w * h * 3], np.uint8).reshape(h, w, 3)


def pan(photo, w, h, n, out):
    img = read_ppm(photo)
    # A diagonal pan: each frame moves by a few pixels in both directions.
    frames = [img[9 + 7 * i:9 + 7 * i + h, 5 + 11 * i:5 + 11 * i + w] for i in range(n)]
    np.stack(frames).tofile(out)
    # GStreamer's own layout of the same frames, rows padded to 4 bytes, for rawvideoparse.
    stride = (w * 3 + 3) // 4 * 4
    padded = np.zeros((n, h, stride), np.uint8)
    padded[:, :, :w * 3] = np.stack(frames).reshape(n, h, w * 3)
    padded.tofile(out + '.gst')


def q15(coefficient, delta):
    # C division truncates toward zero; numpy's // floors, so work on magnitudes.
    p = coefficient * delta
    return np.sign(p) * (np.abs(p) // 32768)


def uyvy_to_bgra(raw, w, h):
    a = raw.reshape(-1, h, w // 2, 4).astype(np.int64)
    u, y0, v, y1 = a[..., 0], a[..., 1], a[..., 2], a[..., 3]
    cb = q15(66101, u - 128)
    cg = q15(26639, 128 - v) + q15(12837, 128 - u)
    cr = q15(52299, v - 128)
    out = np.zeros(a.shape[:3] + (2, 4), np.uint8)
    for k, y in enumerate((y0, y1)):
        l = ((np.clip(y, 16, 235) - 16) * 38154) >> 15
        out[..., k, 0] = np.clip(l + cb, 0, 255)
        out[..., k, 1] = np.clip(l + cg, 0, 255)
        out[..., k, 2] = np.clip(l + cr, 0, 255)
        out[..., k, 3] = 255
    return out.reshape(-1, h, w, 4)


def rgb_to_bgra(raw, w, h):
    a = raw.reshape(-1, h, w, 3)
    out = np.full(a.shape[:3] + (4,), 255, np.uint8)
    out[..., 0], out[..., 1], out[..., 2] = a[..., 2], a[..., 1], a[..., 0]
    return out


def write(path, array):
    tmp = path + '.tmp'
    np.ascontiguousarray(array).tofile(tmp)
    os.replace(tmp, path)


def expect(d):
    p = lambda name: os.path.join(d, name)
    rgb150 = np.fromfile(p('pan_150x100.rgb'), np.uint8)
    write(p('pan_rgb.bgra'), rgb_to_bgra(rgb150, 150, 100))
    write(p('pan_uyvy.bgra'), uyvy_to_bgra(np.fromfile(p('pan_160x120.uyvy'), np.uint8), 160, 120))
    be16 = lambda name: np.fromfile(p(name), '>i2').astype('<i2')
    write(p('tone_twos.out'), be16('tone_twos.pcm'))
    write(p('tone_sowt.out'), np.fromfile(p('tone_sowt.pcm'), '<i2'))
    write(p('tone_u8.out'), np.fromfile(p('tone_u8.pcm'), np.uint8))
    write(p('tone_s8.out'), (np.fromfile(p('tone_s8.pcm'), np.int8).astype(np.int16) + 128).astype(np.uint8))
    s24 = np.fromfile(p('tone_s24.pcm'), np.uint8).reshape(-1, 3).astype(np.int32)
    top16 = ((s24[:, 0] << 8) | s24[:, 1]).astype(np.uint16).view('<i2')
    write(p('tone_s24.out'), top16)
    write(p('speech_twos.out'), be16('speech_twos.pcm'))


if __name__ == '__main__':
    if sys.argv[1] == 'pan':
        pan(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5]), sys.argv[6])
    else:
        expect(sys.argv[2])
