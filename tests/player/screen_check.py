#!/usr/bin/python3
"""screen_check.py SCREEN X Y MOVIE.y4m [SCALE]: the video area of a screenshot (ImageMagick's
import of the whole screen) at X, Y must equal, pixel for pixel, one decoded frame of the movie
(zivodump's YUV4MPEG2) converted by the independent numpy model into 32-bit pixels, as a 32-bit
screen shows them; SCALE is the conversion's scale mode (0, or 1, 3, 4 for the doublings).  Prints which frame matched, or how close the nearest came; exit status 1 when none."""
import os
import sys

import numpy as np
from skimage import io

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'display'))
import convert_reference as ref  # noqa: E402


def read_y4m(path):
    data = open(path, 'rb').read()
    header, rest = data.split(b'\n', 1)
    fields = {f[:1]: f[1:] for f in header.split()[1:]}
    w, h = int(fields[b'W']), int(fields[b'H'])
    frames, at = [], 0
    size = w * h * 3 // 2
    while at < len(rest):
        at = rest.index(b'\n', at) + 1
        frames.append(np.frombuffer(rest, np.uint8, size, at))
        at += size
    return w, h, frames


def shown_size(w, h, scale):
    return w * (2 if scale in (3, 4, 5) else 1), h * (2 if scale in (1, 2, 4, 5) else 1)


def model(w, h, planes, scale):
    ow, oh = shown_size(w, h, scale)
    c = ref.Case()
    c.type, c.flags, c.mmx, c.has_alpha = 3, 3 | scale << 28, 1, 0
    c.S, c.H, c.x, c.y, c.w, c.h, c.dx, c.dy = w, h, 0, 0, w, h, 0, 0
    c.pitch, c.dst_height, c.dst_offset, c.blocks = ow * 4, oh, 0, 0
    c.buf_size, c.sentinel, c.pair_fix, c.B, c.map = ow * 4 * oh, 0, 1, 0, np.zeros(0, np.uint8)
    q = (w // 2) * (h // 2)
    c.Y = planes[:w * h].reshape(h, w)
    c.U = planes[w * h:w * h + q].reshape(h // 2, w // 2)
    c.V = planes[w * h + q:].reshape(h // 2, w // 2)
    c.A = None
    return ref.convert(c).view('<u4').reshape(oh, ow) & 0xFFFFFF


def main():
    screen = io.imread(sys.argv[1])
    if screen.ndim == 2:  # ImageMagick writes a crop that holds only greys as a grey PNG
        screen = np.stack([screen] * 3, axis=-1)
    screen = screen[..., :3].astype(np.uint32)
    x, y = int(sys.argv[2]), int(sys.argv[3])
    w, h, frames = read_y4m(sys.argv[4])
    scale = int(sys.argv[5]) if len(sys.argv) > 5 else 0
    ow, oh = shown_size(w, h, scale)
    area = screen[y:y + oh, x:x + ow]
    got = area[..., 0] << 16 | area[..., 1] << 8 | area[..., 2]
    best = None
    for k, planes in enumerate(frames):
        differ = int(np.count_nonzero(got != model(w, h, planes, scale)))
        if differ == 0:
            print('the screen at %d,%d shows frame %d of %d (%d x %d) exactly' % (x, y, k + 1, len(frames), ow, oh))
            return 0
        if best is None or differ < best[1]:
            best = (k + 1, differ)
    print('no frame matches the screen at %d,%d; nearest: frame %d with %d of %d pixels different'
          % (x, y, best[0], best[1], ow * oh))
    return 1


if __name__ == '__main__':
    sys.exit(main())
