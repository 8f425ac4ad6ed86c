#!/usr/bin/env python3
"""A photograph shipped by Debian's python3-skimage, resized and reduced to 256 colours by
ImageMagick, as a palette (768 bytes, red, green, blue) and W x H colour indices from the top row.

usage: photo_frames.py PHOTO W H OUT
The result is written under another name and renamed into place (a caller under Wine waits for
it to appear); a failure leaves an empty result.
"""
import os
import struct
import subprocess
import sys
import tempfile

photo, w, h, out = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
src = "/usr/lib/python3/dist-packages/skimage/data/" + photo
tmp = out + ".part"
result = b""
with tempfile.TemporaryDirectory() as d:
    bmp = os.path.join(d, "p.bmp")
    cmd = ["convert", src, "-resize", "%dx%d!" % (w, h), "+dither", "-colors", "256",
           "-type", "Palette", "-compress", "none", "BMP3:" + bmp]
    if subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0:
        b = open(bmp, "rb").read()
        offset = struct.unpack_from("<I", b, 10)[0]
        bw, bh, _, bpp, comp = struct.unpack_from("<iiHHI", b, 18)
        used = struct.unpack_from("<I", b, 46)[0] or 256
        if (bw, abs(bh), bpp, comp) == (w, h, 8, 0):
            pal = bytearray(768)
            for i in range(used):
                blue, green, red = b[54 + 4 * i: 57 + 4 * i]
                pal[3 * i: 3 * i + 3] = bytes((red, green, blue))
            stride = (w + 3) & ~3
            rows = [b[offset + y * stride: offset + y * stride + w] for y in range(h)]
            if bh > 0:
                rows.reverse()  # bottom-up rows
            result = bytes(pal) + b"".join(rows)
with open(tmp, "wb") as f:
    f.write(result)
os.replace(tmp, out)
