"""Reading 4:2:0 pictures (YUV4MPEG2 or raw I420) and measuring them against the reference."""
import math

import numpy as np


def read_y4m_header(f):
    line = f.readline()
    if not line.startswith(b"YUV4MPEG2 "):
        raise ValueError("not a YUV4MPEG2 stream")
    fields = {t[:1]: t[1:] for t in line.split()[1:]}
    colour = fields.get(b"C", b"420jpeg")
    if not colour.startswith(b"420"):
        raise ValueError("not 4:2:0: C%s" % colour.decode())
    return int(fields[b"W"]), int(fields[b"H"])


def frames(path, width=None, height=None):
    """Yields (Y, U, V) arrays of each picture; a .y4m file names its own size, any other file is
    raw I420 of the given size."""
    with open(path, "rb") as f:
        y4m = path.endswith(".y4m")
        if y4m:
            width, height = read_y4m_header(f)
        cw, ch = (width + 1) // 2, (height + 1) // 2
        size = width * height + 2 * cw * ch
        while True:
            if y4m:
                line = f.readline()
                if not line:
                    return
                if not line.startswith(b"FRAME"):
                    raise ValueError("damaged YUV4MPEG2 frame header")
            data = f.read(size)
            if not data:
                return
            if len(data) != size:
                raise ValueError("%s ends inside a picture" % path)
            a = np.frombuffer(data, np.uint8)
            yield (a[:width * height].reshape(height, width),
                   a[width * height:width * height + cw * ch].reshape(ch, cw),
                   a[width * height + cw * ch:].reshape(ch, cw))


def psnr(squared, count):
    if squared == 0:
        return 99.0
    return 10 * math.log10(255.0 * 255.0 * count / squared)


def compare(reference, decoded, width, height):
    """PSNR of Y, U and V of the decoded pictures against the reference ones, each from the squared
    error summed over the whole clip, and the 6:1:1 weighted mean of the three."""
    squared = [0, 0, 0]
    counts = [0, 0, 0]
    n = 0
    for ref, dec in zip(frames(reference), frames(decoded, width, height)):
        for p in range(3):
            d = ref[p].astype(np.int32) - dec[p].astype(np.int32)
            squared[p] += int(np.dot(d.ravel(), d.ravel()))
            counts[p] += d.size
        n += 1
    y, u, v = (psnr(squared[p], counts[p]) for p in range(3))
    return {"frames": n, "psnr_y": y, "psnr_u": u, "psnr_v": v, "psnr_yuv": (6 * y + u + v) / 8}
