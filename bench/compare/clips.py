"""The clips of the codec comparison, as raw BGRA frames (row 0 at the top, alpha 255), made
once and kept in the work folder: each name's file is rebuilt only when missing or when its
recipe (size, frame count, version) changes.

  photos     a pan with a slow zoom in and out across two photographs of Debian's python3-skimage,
             set side by side (natural detail, smooth global motion, sub-pixel steps)
  zoneplate  GStreamer's moving zone plate (fine rings of every frequency, the worst case for any
             block transform and for motion search)
  cartoon    flat-coloured shapes with dark outlines moving over a flat background (large flat
             areas, sharp edges, whole-pixel and fractional motion, occlusions)
"""
import json
import os
import subprocess
import sys

import numpy as np

RECIPE_VERSION = 2
PHOTO_DIR = "/usr/lib/python3/dist-packages/skimage/data"


def resize(img, height, width):
    """Bilinear resize of an RGB float image (enough for enlarging the photographs)."""
    ys = (np.arange(height) + 0.5) * img.shape[0] / height - 0.5
    xs = (np.arange(width) + 0.5) * img.shape[1] / width - 0.5
    return sample(img, ys, xs)


def sample(img, ys, xs):
    """img at the grid ys x xs, bilinear and separable (rows first, then columns)."""
    ys = np.clip(ys, 0, img.shape[0] - 1.001)
    xs = np.clip(xs, 0, img.shape[1] - 1.001)
    y0 = ys.astype(np.int64)
    x0 = xs.astype(np.int64)
    fy = (ys - y0)[:, None, None].astype(np.float32)
    fx = (xs - x0)[None, :, None].astype(np.float32)
    rows = img[y0] * (1 - fy) + img[y0 + 1] * fy
    return rows[:, x0] * (1 - fx) + rows[:, x0 + 1] * fx


def to_bgra(rgb):
    out = np.empty(rgb.shape[:2] + (4,), np.uint8)
    out[..., 0] = rgb[..., 2]
    out[..., 1] = rgb[..., 1]
    out[..., 2] = rgb[..., 0]
    out[..., 3] = 255
    return out


# The photographs' camera path takes at least this many frames, so that a short clip is the
# start of the long one.
PATH_FRAMES = 150


def photos(path, width, height, frames):
    from skimage import io
    left = io.imread(os.path.join(PHOTO_DIR, "astronaut.png"))[..., :3].astype(np.float32)
    right = io.imread(os.path.join(PHOTO_DIR, "coffee.png"))[..., :3].astype(np.float32)
    # Both photographs brought to one height a little above the picture's and put side by side;
    # little enlargement, so that they keep their own detail.
    ch = int(round(height * 1.125))
    canvas = np.concatenate(
        [resize(left, ch, ch), resize(right, ch, int(round(ch * right.shape[1] / right.shape[0])))],
        axis=1)
    cw = canvas.shape[1]
    with open(path, "wb") as f:
        for k in range(frames):
            t = k / (max(frames, PATH_FRAMES) - 1)
            # Canvas pixels per picture pixel: from a wide view (1.1) in to 0.75 and out again.
            s = 1.1 - 0.35 * np.sin(np.pi * t)
            vw, vh = width * s, height * s
            cx = vw / 2 + 1 + t * (cw - vw - 2)
            cy = ch / 2 + (ch - vh - 2) / 2 * 0.8 * np.sin(2 * np.pi * t)
            xs = cx + (np.arange(width) + 0.5 - width / 2) * s - 0.5
            ys = cy + (np.arange(height) + 0.5 - height / 2) * s - 0.5
            rgb = np.clip(np.rint(sample(canvas, ys, xs)), 0, 255).astype(np.uint8)
            f.write(to_bgra(rgb).tobytes())


def zoneplate(path, width, height, frames):
    # Circular rings whose phase moves every frame (kt), in BGRA straight from the test source.
    cmd = ["gst-launch-1.0", "-q", "videotestsrc", "pattern=zone-plate", "num-buffers=%d" % frames,
           "kx2=20", "ky2=20", "kt=1", "!",
           "video/x-raw,format=BGRA,width=%d,height=%d,framerate=30/1" % (width, height), "!",
           "filesink", "location=" + path]
    subprocess.run(cmd, check=True)
    if os.path.getsize(path) != 4 * width * height * frames:
        raise RuntimeError("gst-launch-1.0 made %d bytes" % os.path.getsize(path))


def cartoon(path, width, height, frames):
    rng = np.random.default_rng(7)
    palette = np.array([[230, 80, 60], [250, 200, 40], [60, 160, 90], [70, 110, 220],
                        [200, 90, 200], [250, 140, 50], [120, 200, 230], [240, 240, 230]],
                       np.float32)
    shapes = []
    for i in range(12):
        shapes.append({
            "kind": ("disc", "box", "ring", "triangle")[i % 4],
            "size": rng.uniform(30, 110),
            "x": rng.uniform(0, width), "y": rng.uniform(0, height),
            "vx": rng.uniform(-6, 6), "vy": rng.uniform(-4, 4),
            "spin": rng.uniform(-0.05, 0.05),
            "colour": palette[i % len(palette)],
        })
    yy, xx = np.mgrid[0:height, 0:width].astype(np.float32)
    sky = np.array([150, 205, 240], np.float32)
    ground = np.array([110, 180, 80], np.float32)
    outline = np.array([30, 25, 35], np.float32)
    with open(path, "wb") as f:
        for k in range(frames):
            img = np.empty((height, width, 3), np.float32)
            horizon = int(height * 0.7)
            img[:horizon] = sky
            img[horizon:] = ground
            for s in shapes:
                # Bouncing off the picture's edges.
                x = s["x"] + s["vx"] * k
                y = s["y"] + s["vy"] * k
                x = abs((x % (2 * width)) - width)
                y = abs((y % (2 * height)) - height)
                r = s["size"] / 2
                dx, dy = xx - x, yy - y
                a = s["spin"] * k
                u = dx * np.cos(a) + dy * np.sin(a)
                v = -dx * np.sin(a) + dy * np.cos(a)
                if s["kind"] == "disc":
                    d = np.sqrt(u * u + v * v) - r
                elif s["kind"] == "box":
                    d = np.maximum(np.abs(u) - r, np.abs(v) - 0.6 * r)
                elif s["kind"] == "ring":
                    d = np.abs(np.sqrt(u * u + v * v) - 0.75 * r) - 0.25 * r
                else:
                    d = np.maximum(np.maximum(-v - 0.5 * r, v * 0.5 + u * 0.866 - 0.5 * r),
                                   v * 0.5 - u * 0.866 - 0.5 * r)
                img[d <= 0] = s["colour"]
                img[(d > 0) & (d <= 3)] = outline
            f.write(to_bgra(img.astype(np.uint8)).tobytes())


MAKERS = {"photos": photos, "zoneplate": zoneplate, "cartoon": cartoon}


def ensure(work, name, width, height, frames):
    """The path of the clip's BGRA file, made when missing or out of date."""
    path = os.path.join(work, "%s-%dx%d-%d.bgra" % (name, width, height, frames))
    stamp = path + ".json"
    recipe = {"version": RECIPE_VERSION, "name": name, "width": width, "height": height,
              "frames": frames}
    if os.path.exists(path) and os.path.exists(stamp):
        with open(stamp) as f:
            if json.load(f) == recipe:
                return path
    print("making clip %s (%d frames)" % (name, frames), file=sys.stderr)
    MAKERS[name](path + ".part", width, height, frames)
    os.replace(path + ".part", path)
    with open(stamp, "w") as f:
        json.dump(recipe, f)
    return path
