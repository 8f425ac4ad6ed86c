#!/usr/bin/python3
"""Frames of a slow pan and zoom over a photograph, as raw BGRA for zivoencode.
Usage: pan_frames.py PHOTO WIDTH HEIGHT FRAMES OUT.bgra [START_ZOOM END_ZOOM]

The view starts on the whole picture at START_ZOOM (1.0 = the largest view of the output's
shape) and ends at END_ZOOM, drifting from the left to the right edge on the way."""
import sys

import numpy as np
from skimage import io, transform


def main():
    photo, width, height, frames, out = sys.argv[1], *map(int, sys.argv[2:5]), sys.argv[5]
    z0, z1 = (float(v) for v in sys.argv[6:8]) if len(sys.argv) > 7 else (1.0, 1.6)
    image = io.imread(photo)
    if image.ndim == 2:
        image = np.stack([image] * 3, axis=-1)
    image = image[..., :3].astype(np.float64) / 255.0
    ph, pw = image.shape[:2]
    # The largest view of the output's shape that fits the photograph.
    base_w = min(pw, ph * width / height)
    with open(out, 'wb') as f:
        for k in range(frames):
            t = k / max(frames - 1, 1)
            zoom = z0 + (z1 - z0) * t
            vw = base_w / zoom
            vh = vw * height / width
            x = (pw - vw) * t
            y = (ph - vh) / 2
            view = image[int(y):int(y + vh), int(x):int(x + vw)]
            frame = transform.resize(view, (height, width), order=1, anti_aliasing=True)
            rgb = np.clip(np.rint(frame * 255), 0, 255).astype(np.uint8)
            bgra = np.empty((height, width, 4), np.uint8)
            bgra[..., 0], bgra[..., 1], bgra[..., 2], bgra[..., 3] = rgb[..., 2], rgb[..., 1], rgb[..., 0], 255
            f.write(bgra.tobytes())


if __name__ == '__main__':
    main()
