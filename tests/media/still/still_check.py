#!/usr/bin/python3
"""Outside checks of the still-image kit through stilltool. Stills are made by ImageMagick and
netpbm from the photographs shipped with scikit-image (a few by the small writers below, where
neither tool writes the variant), loaded by the kit and compared with netpbm's own decoders;
the kit's saves are read back by ImageMagick's identify and by netpbm.

usage: still_check.py GROUP STILLTOOL [WINE_RUN]
GROUP: own (PCX, TGA), system (BMP, PNG, JPEG, TIFF, GIF: Win32 build only), probe, saves, damaged.
Without WINE_RUN the native build is checked: there BMP, PNG, JPEG, TIFF and GIF must be refused
as absent (code 6), never faked.
"""
import os
import struct
import subprocess
import sys
import tempfile
import zlib

import numpy as np

CONVERT = "/usr/bin/convert"
IDENTIFY = "/usr/bin/identify"
PHOTOS = "/usr/lib/python3/dist-packages/skimage/data"
FORMATS = ["bmp", "pcx", "png", "tga", "tif", "jpg", "gif"]
SYSTEM = {"bmp", "png", "tif", "jpg", "gif"}
REFUSED, UNAVAILABLE = 3, 6

failures = []


def fail(text):
    failures.append(text)
    print("FAIL:", text)


def run(cmd, **kw):
    return subprocess.run(cmd, check=True, capture_output=True, **kw).stdout


def sh(cmd):
    return subprocess.run(cmd, shell=True, check=True, capture_output=True).stdout


class Kit:
    def __init__(self, tool, wine):
        self.tool, self.wine = tool, wine

    def name(self, path):
        return "Z:" + path if self.wine else path

    def call(self, *args, env=None):
        cmd = ([self.wine] if self.wine else []) + [self.tool] + list(args)
        e = dict(os.environ)
        if env:
            e.update(env)
        p = subprocess.run(cmd, capture_output=True, text=True, env=e)
        return p.returncode, p.stdout

    def probe(self, paths):
        rc, out = self.call("probe", *[self.name(p) for p in paths])
        assert rc == 0, out
        rows = {}
        for line, path in zip(out.splitlines(), paths):
            fields = line.split()[-len(FORMATS):]
            rows[path] = {k: int(v) for k, v in (f.split("=") for f in fields)}
        return rows

    def info(self, fmt, path):
        rc, out = self.call("info", fmt, self.name(path))
        return rc, out.split()

    def load(self, fmt, path, alpha=False):
        out = path + ".kit.pam"
        rc, text = self.call("alpha" if alpha else "load", fmt, self.name(path), self.name(out))
        if rc != 0:
            return rc, text.split(), None
        return rc, text.split(), read_pnm(out)

    def save(self, fmt, ppm, out, option, eight=False, env=None):
        args = ["save", fmt, self.name(ppm), self.name(out), str(option)] + (["8"] if eight else [])
        return self.call(*args, env=env)


# ---- netpbm files --------------------------------------------------------------------------------

def read_pnm(path):
    """P5, P6 or P7 as an array of rows x columns x channels (uint16 when maxval > 255), maxval."""
    data = open(path, "rb").read()
    if data[:2] == b"P7":
        end = data.index(b"ENDHDR\n") + 7
        head = dict(l.split(None, 1) for l in data[3:end - 7].decode().splitlines() if l.strip())
        w, h, d, m = (int(head[k]) for k in ("WIDTH", "HEIGHT", "DEPTH", "MAXVAL"))
        pos = end
    else:
        fields, pos = [], 2
        while len(fields) < (2 if data[:2] == b"P4" else 3):
            while data[pos:pos + 1].isspace():
                pos += 1
            if data[pos:pos + 1] == b"#":
                pos = data.index(b"\n", pos) + 1
                continue
            start = pos
            while not data[pos:pos + 1].isspace():
                pos += 1
            fields.append(int(data[start:pos]))
        pos += 1
        if data[:2] == b"P4":
            # Bits, the leftmost pixel in the top bit, 1 for black.
            w, h = fields
            bits = np.unpackbits(np.frombuffer(data[pos:pos + (w + 7) // 8 * h], np.uint8).reshape(h, -1), axis=1)
            return ((1 - bits[:, :w].astype(np.int32)) * 255).reshape(h, w, 1), 255
        w, h, m = fields
        d = 3 if data[:2] == b"P6" else 1
    dt = np.dtype(">u2") if m > 255 else np.dtype(np.uint8)
    px = np.frombuffer(data[pos:pos + w * h * d * dt.itemsize], dt).reshape(h, w, d)
    return px.astype(np.int32), m


def write_ppm(path, rgb):
    h, w, _ = rgb.shape
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (w, h))
        f.write(rgb.astype(np.uint8).tobytes())


def netpbm(tool, path, *opts):
    """The picture netpbm's decoder makes of a file, as 8-bit RGB (grey and other maxvals spread
    to 0..255 the way the kit delivers them)."""
    out = path + "." + tool + ".pnm"
    sh("%s %s '%s' > '%s'" % (tool, " ".join(opts), path, out))
    px, m = read_pnm(out)
    return to_rgb8(px, m)


def to_rgb8(px, m):
    if px.shape[2] in (2, 4):
        px = px[:, :, :px.shape[2] - 1]
    if px.shape[2] == 1:
        px = np.repeat(px, 3, axis=2)
    if m == 65535:
        px = px >> 8
    elif m == 31:
        px = (px << 3) | (px >> 2)
    elif m != 255:
        px = px * 255 // m
    return px


def photo(name, size, kind="rgb"):
    """A photograph cut down to size (odd widths exercise row padding) as a numpy array."""
    out = os.path.join(WORK, "%s_%dx%d_%s.ppm" % (name, size[0], size[1], kind))
    if not os.path.exists(out):
        sh("%s %s/%s.png -resize %dx%d! %s ppm:'%s'" % (CONVERT, PHOTOS, name, size[0], size[1],
                                                        "-colorspace gray -type truecolor" if kind == "grey" else "",
                                                        out))
    return out


# ---- Writers of variants neither tool makes -----------------------------------------------------

def tga16(path, rgb, rle=False):
    """A 16-bit (5-5-5 plus one alpha bit) TGA, bottom-left origin."""
    h, w, _ = rgb.shape
    v = ((rgb[:, :, 0] >> 3) << 10) | ((rgb[:, :, 1] >> 3) << 5) | (rgb[:, :, 2] >> 3) | 0x8000
    rows = v[::-1].astype("<u2")
    head = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, w, h, 16, 1)
    open(path, "wb").write(head + rows.tobytes())


def bmp_top_down(src, dst):
    """An uncompressed BMP turned into its top-down form (negative height, rows reversed)."""
    data = bytearray(open(src, "rb").read())
    off, = struct.unpack_from("<I", data, 10)
    w, h = struct.unpack_from("<ii", data, 18)
    bpp, = struct.unpack_from("<H", data, 28)
    row = (w * bpp + 31) // 32 * 4
    rows = [bytes(data[off + i * row:off + (i + 1) * row]) for i in range(h)]
    data[off:off + h * row] = b"".join(reversed(rows))
    struct.pack_into("<i", data, 22, -h)
    open(dst, "wb").write(bytes(data))


# ---- Fixtures ------------------------------------------------------------------------------------

def own_fixtures():
    """(format, file, netpbm decoder, kit depth, alpha reference or None)."""
    a = photo("astronaut", (97, 61))
    g = photo("camera", (64, 45), "grey")
    c = photo("chelsea", (40, 33))
    f = []

    def mk(name, cmd):
        p = os.path.join(WORK, name)
        sh(cmd.replace("OUT", "'%s'" % p))
        return p

    f.append(("pcx", mk("rgb.pcx", "%s '%s' OUT" % (CONVERT, a)), 24))
    f.append(("pcx", mk("pal256.pcx", "%s '%s' -colors 200 -type palette OUT" % (CONVERT, a)), 8))
    f.append(("pcx", mk("grey.pcx", "ppmtopcx '%s' > OUT" % g), 8))
    q16 = mk("q16.ppm", "%s '%s' -colors 16 ppm:OUT" % (CONVERT, a))
    q4 = mk("q4.ppm", "%s '%s' -colors 4 ppm:OUT" % (CONVERT, c))
    q2 = mk("q2.ppm", "%s '%s' -colors 2 ppm:OUT" % (CONVERT, c))
    f.append(("pcx", mk("planes16.pcx", "ppmtopcx '%s' > OUT" % q16), 8))
    f.append(("pcx", mk("packed16.pcx", "ppmtopcx -packed '%s' > OUT" % q16), 8))
    f.append(("pcx", mk("packed4.pcx", "ppmtopcx -packed '%s' > OUT" % q4), 8))
    f.append(("pcx", mk("mono.pcx", "ppmtopcx '%s' > OUT" % q2), 8))
    f.append(("pcx", mk("pal8bit.pcx", "ppmtopcx -8bit '%s' > OUT" % q16), 8))
    f.append(("pcx", mk("rgbnetpbm.pcx", "ppmtopcx -24bit '%s' > OUT" % a), 24))
    f.append(("tga", mk("rgb.tga", "%s '%s' -compress none OUT" % (CONVERT, a)), 24))
    f.append(("tga", mk("rgbrle.tga", "%s '%s' -compress RLE OUT" % (CONVERT, a)), 24))
    f.append(("tga", mk("topleft.tga", "%s '%s' -orient TopLeft OUT" % (CONVERT, a)), 24))
    f.append(("tga", mk("pal.tga", "%s '%s' -colors 200 -type palette -compress none OUT" % (CONVERT, a)), 8))
    f.append(("tga", mk("palrle.tga", "%s '%s' -colors 200 -type palette -compress RLE OUT" % (CONVERT, a)), 8))
    f.append(("tga", mk("grey.tga", "%s '%s' -type grayscale -compress none OUT" % (CONVERT, g)), 8))
    f.append(("tga", mk("greyrle.tga", "%s '%s' -type grayscale -compress RLE OUT" % (CONVERT, g)), 8))
    f.append(("tga", mk("cmap.tga", "ppmtotga -cmap '%s' > OUT" % q16), 8))
    f.append(("tga", mk("netpbmrle.tga", "ppmtotga -rgb '%s' > OUT" % a), 24))
    alpha = mk("alpha.png", "%s '%s' \\( -size 97x61 gradient:white-black \\) -alpha off -compose copy_opacity -composite OUT" % (CONVERT, a))
    f.append(("tga", mk("rgba.tga", "%s '%s' -compress none OUT" % (CONVERT, alpha)), 24))
    f.append(("tga", mk("rgbarle.tga", "%s '%s' -compress RLE OUT" % (CONVERT, alpha)), 24))
    p16 = os.path.join(WORK, "rgb16.tga")
    tga16(p16, read_pnm(a)[0])
    f.append(("tga", p16, 24))
    return f


def system_fixtures():
    a = photo("astronaut", (97, 61))
    g = photo("camera", (64, 45), "grey")
    c = photo("coffee", (75, 50))
    f = []

    def mk(name, cmd):
        p = os.path.join(WORK, name)
        sh(cmd.replace("OUT", "'%s'" % p))
        return p

    alpha = mk("alpha.png", "%s '%s' \\( -size 97x61 gradient:white-black \\) -alpha off -compose copy_opacity -composite OUT" % (CONVERT, a))
    q16 = mk("q16.ppm", "%s '%s' -colors 16 ppm:OUT" % (CONVERT, a))
    q2 = mk("q2.ppm", "%s '%s' -colors 2 ppm:OUT" % (CONVERT, c))
    # BMP
    f.append(("bmp", mk("rgb.bmp", "%s '%s' OUT" % (CONVERT, a)), 24))
    f.append(("bmp", mk("pal.bmp", "%s '%s' -colors 200 -type palette -compress none BMP3:OUT" % (CONVERT, a)), 8))
    f.append(("bmp", mk("pal4.bmp", "%s '%s' -type palette -colors 16 -compress none BMP3:OUT" % (CONVERT, q16)), 8))
    f.append(("bmp", mk("mono.bmp", "%s '%s' -type bilevel -compress none BMP3:OUT" % (CONVERT, q2)), 8))
    # Wine's decoder gives run-length coded BMPs as colour pictures: 24 bits, no palette.
    f.append(("bmp", mk("rle8.bmp", "%s '%s' -colors 200 -type palette -compress RLE BMP3:OUT" % (CONVERT, a)), 24))
    f.append(("bmp", mk("argb.bmp", "%s '%s' -define bmp:format=bmp4 OUT" % (CONVERT, alpha)), 24))
    f.append(("bmp", mk("rgb565.bmp", "%s '%s' -define bmp:subtype=RGB565 OUT" % (CONVERT, a)), 24))
    f.append(("bmp", mk("netpbm.bmp", "ppmtobmp '%s' > OUT" % a), 24))
    f.append(("bmp", mk("os2.bmp", "ppmtobmp -os2 '%s' > OUT" % q16), 8))
    td = os.path.join(WORK, "topdown.bmp")
    bmp_top_down(os.path.join(WORK, "netpbm.bmp"), td)
    f.append(("bmp", td, 24))
    # PNG
    f.append(("png", mk("rgb.png", "%s '%s' OUT" % (CONVERT, a)), 24))
    f.append(("png", mk("pal.png", "%s '%s' -colors 200 PNG8:OUT" % (CONVERT, a)), 8))
    f.append(("png", mk("grey.png", "%s '%s' -type grayscale OUT" % (CONVERT, g)), 8))
    f.append(("png", mk("grey16.png", "%s '%s' -type grayscale -depth 16 OUT" % (CONVERT, g)), 8))
    f.append(("png", mk("rgb48.png", "%s '%s' -depth 16 PNG48:OUT" % (CONVERT, a)), 24))
    f.append(("png", mk("rgba.png", "%s '%s' PNG32:OUT" % (CONVERT, alpha)), 24))
    f.append(("png", mk("interlaced.png", "%s '%s' -interlace PNG OUT" % (CONVERT, c)), 24))
    f.append(("png", mk("netpbm.png", "pnmtopng -interlace '%s' > OUT" % q16), 8))
    f.append(("png", mk("mono.png", "pnmtopng '%s' > OUT" % mk("mono.pbm", "%s '%s' -type bilevel pbm:OUT" % (CONVERT, q2))), 8))
    # JPEG
    f.append(("jpg", mk("base.jpg", "%s '%s' -quality 90 OUT" % (CONVERT, a)), 24))
    f.append(("jpg", mk("s444.jpg", "%s '%s' -quality 95 -sampling-factor 1x1 OUT" % (CONVERT, c)), 24))
    f.append(("jpg", mk("progressive.jpg", "%s '%s' -interlace JPEG -quality 85 OUT" % (CONVERT, a)), 24))
    f.append(("jpg", mk("grey.jpg", "%s '%s' -type grayscale OUT" % (CONVERT, g)), 8))
    f.append(("jpg", mk("netpbm.jpg", "pnmtojpeg --progressive '%s' > OUT" % c), 24))
    # TIFF
    f.append(("tif", mk("none.tif", "%s '%s' -compress none OUT" % (CONVERT, a)), 24))
    f.append(("tif", mk("packbits.tif", "%s '%s' -compress RLE OUT" % (CONVERT, a)), 24))
    f.append(("tif", mk("deflate.tif", "%s '%s' -compress zip OUT" % (CONVERT, c)), 24))
    f.append(("tif", mk("rgba.tif", "%s '%s' -compress zip OUT" % (CONVERT, alpha)), 24))
    f.append(("tif", mk("grey.tif", "%s '%s' -type grayscale OUT" % (CONVERT, g)), 8))
    f.append(("tif", mk("greyalpha.tif", "%s '%s' \\( -size 64x45 gradient:white-black \\) -alpha off -compose copy_opacity -composite -type GrayscaleAlpha -compress zip OUT" % (CONVERT, g)), 24))
    f.append(("tif", mk("pal.tif", "%s '%s' -colors 200 -type palette OUT" % (CONVERT, a)), 8))
    f.append(("tif", mk("lzw.tif", "%s '%s' -compress LZW OUT" % (CONVERT, a)), 24))
    f.append(("tif", mk("netpbm.tif", "pnmtotiff -packbits '%s' > OUT" % c), 24))
    # GIF
    f.append(("gif", mk("pal.gif", "%s '%s' -colors 256 OUT" % (CONVERT, a)), 8))
    f.append(("gif", mk("interlaced.gif", "%s '%s' -colors 100 -interlace GIF OUT" % (CONVERT, c)), 8))
    f.append(("gif", mk("netpbm.gif", "ppmtogif -interlace '%s' > OUT" % q16), 8))
    return f


DECODERS = {"pcx": "pcxtoppm", "tga": "tgatoppm", "bmp": "bmptopnm", "png": "pngtopam",
            "tif": "tifftopnm", "jpg": "jpegtopnm", "gif": "giftopnm"}


def reference(fmt, path):
    # bmptopnm refuses ImageMagick's run-length coded BMPs (a run ending on the row's edge), and
    # tifftopnm gives the colours of unassociated-alpha TIFFs multiplied by their alpha: those
    # are read by ImageMagick.
    name = os.path.basename(path)
    if (fmt == "bmp" and "rle" in name) or (fmt == "tif" and ("alpha" in name or "rgba" in name)):
        out = path + ".magick.ppm"
        sh("%s '%s' ppm:'%s'" % (CONVERT, path, out))
        return to_rgb8(*read_pnm(out))
    return netpbm(DECODERS[fmt], path)


def alpha_reference(fmt, path):
    out = path + ".alpha.pgm"
    if fmt == "tga":
        sh("tgatoppm -alphaout='%s' '%s' > /dev/null" % (out, path))
    elif "greyalpha" in path:
        # tifftopnm reads no grey TIFF of two samples.
        sh("%s '%s' -alpha extract pgm:'%s'" % (CONVERT, path, out))
    else:
        sh("tifftopnm -alphaout='%s' '%s' > /dev/null" % (out, path))
    px, m = read_pnm(out)
    return px[:, :, 0] * 255 // m


def check_loads(kit, fixtures):
    for fmt, path, depth in fixtures:
        label = os.path.basename(path)
        rc, info, got = kit.load(fmt, path)
        if rc != 0:
            fail("%s: load gave %d %s" % (label, rc, info))
            continue
        if int(info[2]) != depth:
            fail("%s: depth %s, expected %d" % (label, info[2], depth))
        ref = reference(fmt, path)
        pic = got[0][:, :, :3]
        if ref.shape != pic.shape:
            fail("%s: %s against netpbm's %s" % (label, pic.shape, ref.shape))
            continue
        diff = int(np.abs(ref - pic).max())
        # 16-bit BMPs: bmptopnm rounds 5- and 6-bit channels to 8 bits, the kit repeats their top
        # bits (Wine's decoder does so); the two differ by at most 1.
        limit = 2 if fmt == "jpg" else 1 if "565" in label else 0
        if fmt == "jpg" and ("progressive" in label or label == "netpbm.jpg"):
            # Wine's decoder and jpegtopnm part on progressive files (up to 50 levels at block
            # edges); held here to their mean difference and PSNR against each other.
            mean = float(np.abs(ref - pic).mean())
            value = psnr(ref, pic)
            print("ok %-18s %-4s depth %s, against jpegtopnm: largest %d, mean %.2f, PSNR %.1f dB" %
                  (label, fmt, info[2], diff, mean, value))
            if mean > 2 or value < 35:
                fail("%s: mean difference %.2f, PSNR %.1f dB" % (label, mean, value))
        elif diff > limit:
            fail("%s: differs from %s by up to %d" % (label, DECODERS[fmt], diff))
        else:
            print("ok %-18s %-4s depth %s, largest difference %d" % (label, fmt, info[2], diff))
        # The alpha loads of TGA and TIFF, against the decoders' own alpha output.
        if fmt in ("tga", "tif") and ("rgba" in label or "alpha" in label):
            rc, text = kit.info(fmt, path)
            if rc != 0 or text[4] != "8":
                fail("%s: information gives alpha bits %s" % (label, text))
            rc, info, got = kit.load(fmt, path, alpha=True)
            if rc != 0:
                fail("%s: alpha load gave %d" % (label, rc))
                continue
            a = alpha_reference(fmt, path)
            d = int(np.abs(got[0][:, :, 3] - a).max())
            c = int(np.abs(got[0][:, :, :3] - ref).max())
            if d or c:
                fail("%s: alpha load differs by %d (alpha) and %d (colour)" % (label, d, c))
            else:
                print("ok %-18s alpha load identical" % label)


def group_own(kit):
    check_loads(kit, own_fixtures())
    # Right-to-left TGAs (descriptor bit 4), which neither tgatoppm nor ImageMagick reads by the
    # format's definition: written here from the photograph, they must load as the photograph.
    src = read_pnm(photo("astronaut", (97, 61)))[0]
    h, w, _ = src.shape
    for desc, rows in ((0x10, src[::-1, ::-1]), (0x30, src[:, ::-1])):
        path = os.path.join(WORK, "origin%02x.tga" % desc)
        head = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, w, h, 24, desc)
        open(path, "wb").write(head + rows[:, :, ::-1].astype(np.uint8).tobytes())
        rc, info, got = kit.load("tga", path)
        if rc != 0 or not (got[0][:, :, :3] == src).all():
            fail("%s: not read as the photograph (%d %s)" % (os.path.basename(path), rc, info))
        else:
            print("ok %-18s right-to-left origin" % os.path.basename(path))


def group_system(kit):
    fixtures = system_fixtures()
    check_loads(kit, fixtures)
    # The TIFF fields the graphics input decides on.
    expect = {"none.tif": ("1", "3", "2"), "packbits.tif": ("32773", "3", "2"), "deflate.tif": ("8", "3", "2"),
              "rgba.tif": ("8", "4", "2"), "greyalpha.tif": ("8", "2", "1"), "grey.tif": (None, "1", "1"), "pal.tif": (None, "1", "3"),
              "lzw.tif": ("5", "3", "2")}
    for fmt, path, depth in fixtures:
        name = os.path.basename(path)
        if name in expect:
            rc, text = kit.info("tif", path)
            comp, samples, phot = expect[name]
            if rc != 0 or (comp and text[5] not in (comp, "32946" if comp == "8" else comp)) or \
                    text[6] != samples or text[7] != phot:
                fail("%s: TIFF fields %s, expected %s" % (name, text, expect[name]))
            else:
                print("ok %-18s compression %s, samples %s, photometric %s" % (name, text[5], text[6], text[7]))


def others():
    """Files of other kinds the graphics input meets: sound, raw frames, text, empty, tiny."""
    out = []
    wav = os.path.join(WORK, "tone.wav")
    sh("sox -n -r 22050 -b 16 -c 1 '%s' synth 0.2 sine 440" % wav)
    out.append(wav)
    raw = os.path.join(WORK, "frames.raw")
    open(raw, "wb").write(b"RAWB" + struct.pack("<4I", 1, 8, 8, 66) + struct.pack("<I", 1) + bytes(64))
    out.append(raw)
    for name, data in (("empty.bin", b""), ("one.bin", b"\x00"), ("text.txt", b"Qel still kit\n" * 20),
                       ("zeros.bin", bytes(4096))):
        p = os.path.join(WORK, name)
        open(p, "wb").write(data)
        out.append(p)
    return out


def group_probe(kit):
    fixtures = own_fixtures() + system_fixtures()
    paths = [p for _, p, _ in fixtures]
    rows = kit.probe(paths + others())
    for fmt, path, _ in fixtures:
        row = rows[path]
        for other, r in row.items():
            if other == fmt:
                ok = r == 0 if (kit.wine or fmt not in SYSTEM) else r == UNAVAILABLE
            else:
                ok = r == 1
            if not ok:
                fail("%s: %s information call gave %d" % (os.path.basename(path), other, r))
    for path in others():
        if any(r != 1 for r in rows[path].values()):
            fail("%s: taken by %s" % (os.path.basename(path), rows[path]))
    print("probe table: %d files x %d information calls" % (len(rows), len(FORMATS)))


def psnr(a, b):
    mse = np.mean((a.astype(np.float64) - b.astype(np.float64)) ** 2)
    return 99.0 if mse == 0 else 10 * np.log10(255.0 ** 2 / mse)


def identify(path):
    return run([IDENTIFY, "-format", "%m %w %h %z %r\n", path]).decode().split("\n")[0]


def group_saves(kit):
    a = photo("astronaut", (97, 61))
    src = read_pnm(a)[0]
    q = os.path.join(WORK, "q200.ppm")
    sh("%s '%s' -colors 200 ppm:'%s'" % (CONVERT, a, q))
    src8 = read_pnm(q)[0]
    magick = {"bmp": "BMP", "pcx": "PCX", "png": "PNG", "tga": "TGA", "tif": "TIFF", "jpg": "JPEG", "gif": "GIF"}
    # (format, option, 8-bit image, written at all)
    cases = [("bmp", 0, False), ("bmp", 0, True), ("png", 0, False), ("png", 0, True), ("tif", 1, False),
             ("tif", 1, True), ("tga", 1, False), ("tga", 0, False), ("tga", 1, True), ("pcx", 0, True),
             ("gif", 0, True), ("jpg", 100, True)]
    for fmt, option, eight in cases:
        out = os.path.join(WORK, "saved_%d_%d.%s" % (option, 8 if eight else 24, fmt))
        if os.path.exists(out):
            os.remove(out)
        rc, text = kit.save(fmt, q if eight else a, out, option, eight)
        label = os.path.basename(out)
        if not kit.wine and fmt in SYSTEM:
            if rc != REFUSED or text.split() != ["refused", str(UNAVAILABLE)] or os.path.exists(out):
                fail("%s: absent format gave %d %s" % (label, rc, text))
            else:
                print("ok %-18s refused as absent" % label)
            continue
        if rc != 0:
            fail("%s: save gave %d %s" % (label, rc, text))
            continue
        ident = identify(out)
        if not ident.split()[0].startswith(magick[fmt]) or ident.split()[1:3] != ["97", "61"]:
            fail("%s: identify says %s" % (label, ident))
        ref = src8 if eight else src
        back = netpbm(DECODERS[fmt], out)
        if fmt == "jpg":
            value = psnr(back, ref)
            print("ok %-18s %s, PSNR %.2f dB against the 8-bit picture" % (label, ident, value))
            if value < 25:
                fail("%s: PSNR %.2f" % (label, value))
            continue
        diff = int(np.abs(back - ref).max()) if back.shape == ref.shape else -1
        if diff != 0:
            fail("%s: read back by %s differs (%d)" % (label, DECODERS[fmt], diff))
        else:
            print("ok %-18s %s, identical through %s" % (label, ident, DECODERS[fmt]))
        if fmt == "tif":
            scheme = [l for l in sh("tiffinfo '%s'" % out).decode().splitlines() if "Compression" in l]
            print("   %s" % scheme[0].strip())
            if not scheme or "LZW" in scheme[0]:
                fail("%s: %s" % (label, scheme))
        if fmt in ("bmp", "png", "gif", "pcx", "tif") and eight and "256c" not in ident and "PseudoClass" not in ident:
            fail("%s: 8-bit save kept no palette (%s)" % (label, ident))
    # 24-bit pictures are refused by the 8-bit-only formats, and nothing is left behind.
    for fmt in ("pcx", "gif"):
        out = os.path.join(WORK, "refused24." + fmt)
        rc, text = kit.save(fmt, a, out, 0)
        if rc != REFUSED or os.path.exists(out):
            fail("24-bit %s: %d %s" % (fmt, rc, text))
    # JPEG at the WIN.INI quality: 100 by default, then 50.
    results = {}
    for level in (None, 50):
        ini = os.path.join(WORK, "win%s.ini" % level)
        open(ini, "w").write("[Qelsuite]\nLastVersionCheckDate=2999-12-31\n" +
                             ("JPEGLevel=%d\n" % level if level else ""))
        env = {"QEL_WININI_SEED": ini, "QEL_WININI": ini}
        rc, text = kit.call("level", env=env)
        want = str(level or 100)
        if rc != 0 or text.strip() != want:
            fail("JPEGLevel read as %s, expected %s" % (text.strip(), want))
            continue
        out = os.path.join(WORK, "level%s.jpg" % want)
        rc, text = kit.save("jpg", a, out, int(want), env=env)
        if not kit.wine:
            if rc != REFUSED or os.path.exists(out):
                fail("absent JPEG saved: %d %s" % (rc, text))
            continue
        if rc != 0:
            fail("JPEG at %s: %d %s" % (want, rc, text))
            continue
        value = psnr(netpbm("jpegtopnm", out), src)
        results[want] = (open(out, "rb").read(), value)
        print("ok JPEGLevel %-6s %s, %d bytes, PSNR %.2f dB" % (want, identify(out), os.path.getsize(out), value))
    if len(results) == 2:
        (f100, p100), (f50, p50) = results["100"], results["50"]
        if f100 == f50:
            # Wine's encoder takes the quality option and writes at its own fixed quality.
            print("   the encoder ignored the quality: both files are the same")
            if p100 < 25:
                fail("JPEG: PSNR %.2f" % p100)
        elif p100 < 38 or p50 < 28 or p100 <= p50:
            fail("JPEG: PSNR %.2f at 100, %.2f at 50" % (p100, p50))


# ---- Damaged files ----------------------------------------------------------------------------

def png_chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def damaged_files():
    """(format, name, bytes): each must be refused, or loaded, cleanly."""
    files = []
    own = {os.path.basename(p): (f, p) for f, p, _ in own_fixtures()}
    base = {"pcx": "pal256.pcx", "tga": "rgbrle.tga"}
    for fmt, name in base.items():
        data = open(own[name][1], "rb").read()
        for cut in (0, 5, 17, 18, 100, 128, len(data) // 2, len(data) - 770, len(data) - 1):
            files.append((fmt, "%s_cut%d" % (name, cut), data[:max(cut, 0)]))
    pcx = bytearray(open(own["pal256.pcx"][1], "rb").read())
    big = bytearray(pcx)
    struct.pack_into("<H", big, 8, 5000)
    files.append(("pcx", "pcx_wide", bytes(big)))
    zero = bytearray(pcx)
    struct.pack_into("<H", zero, 66, 1)
    files.append(("pcx", "pcx_short_lines", bytes(zero)))
    runs = bytearray(pcx[:128]) + bytes([0xFF, 0x11]) * 4000
    files.append(("pcx", "pcx_runs_past", bytes(runs)))
    tga = bytearray(open(own["pal.tga"][1], "rb").read())
    t = bytearray(tga)
    struct.pack_into("<H", t, 5, 300)
    files.append(("tga", "tga_map_300", bytes(t)))
    t = bytearray(tga)
    struct.pack_into("<HH", t, 3, 200, 100)
    files.append(("tga", "tga_map_past_256", bytes(t)))
    t = bytearray(open(own["rgb.tga"][1], "rb").read())
    struct.pack_into("<HH", t, 12, 5000, 5000)
    files.append(("tga", "tga_5000", bytes(t)))
    t = bytearray(open(own["rgb.tga"][1], "rb").read())
    struct.pack_into("<HH", t, 12, 4096, 4096)
    files.append(("tga", "tga_4096_short", bytes(t)))
    rle = bytearray(open(own["rgbrle.tga"][1], "rb").read()[:18]) + bytes([0xFF, 1, 2, 3]) * 200
    files.append(("tga", "tga_runs_past", bytes(rle)))
    # The system formats (refused as absent in the native build).
    sysf = {os.path.basename(p): p for f, p, _ in system_fixtures()}
    for fmt, name in (("bmp", "rgb.bmp"), ("bmp", "rle8.bmp"), ("png", "rgb.png"), ("jpg", "base.jpg"),
                      ("jpg", "progressive.jpg"), ("tif", "deflate.tif"), ("gif", "pal.gif")):
        data = open(sysf[name], "rb").read()
        for cut in (3, 20, 60, len(data) // 2, len(data) - 3):
            files.append((fmt, "%s_cut%d" % (name, cut), data[:cut]))
    b = bytearray(open(sysf["rgb.bmp"], "rb").read())
    struct.pack_into("<ii", b, 18, 70000, 70000)
    files.append(("bmp", "bmp_70000", bytes(b)))
    b = bytearray(open(sysf["pal.bmp"], "rb").read())
    struct.pack_into("<I", b, 46, 1000)
    files.append(("bmp", "bmp_1000_colours", bytes(b)))
    ihdr = struct.pack(">IIBBBBB", 100000, 100000, 8, 2, 0, 0, 0)
    png = b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) + png_chunk(b"IDAT", zlib.compress(b"\0" * 64)) + png_chunk(b"IEND", b"")
    files.append(("png", "png_100000", png))
    # The picture's own size (the image descriptor's, which the decoder goes by).
    g = bytearray(open(sysf["pal.gif"], "rb").read())
    at = 13 + (3 << ((g[10] & 7) + 1) if g[10] & 0x80 else 0)
    while g[at] == 0x21:  # extensions: label, then sub-blocks up to an empty one
        at += 2
        while g[at]:
            at += g[at] + 1
        at += 1
    struct.pack_into("<HH", g, at + 5, 65535, 65535)
    files.append(("gif", "gif_65535", bytes(g)))
    tif = bytearray(open(sysf["none.tif"], "rb").read())
    files.append(("tif", "tif_ifd_past_end", bytes(tif[:4]) + struct.pack("<I", len(tif) + 100) + bytes(tif[8:])))
    # Width and height (fields 256, 257) of 65535 x 65535 in the first directory.
    big = bytearray(tif)
    ifd, = struct.unpack_from("<I", big, 4)
    count, = struct.unpack_from("<H", big, ifd)
    for i in range(count):
        e = ifd + 2 + i * 12
        tag, kind = struct.unpack_from("<HH", big, e)
        if tag in (256, 257):
            struct.pack_into("<HHI", big, e, tag, 4, 1)
            struct.pack_into("<I", big, e + 8, 65535)
    files.append(("tif", "tif_65535", bytes(big)))
    return files


def group_damaged(kit):
    files = damaged_files()
    refused = 0
    for fmt, name, data in files:
        path = os.path.join(WORK, "damaged_" + name + "." + fmt)
        open(path, "wb").write(data)
        rc, info, _ = kit.load(fmt, path)
        refused += rc == REFUSED
        if rc not in (0, REFUSED):
            fail("%s: exit %d %s" % (name, rc, info))
        elif rc == REFUSED and not kit.wine and fmt in SYSTEM and info[1] not in ("1", str(UNAVAILABLE)):
            fail("%s: native refusal %s" % (name, info))
        # Oversized pictures must be refused, never allocated.
        if any(k in name for k in ("5000", "70000", "100000", "65535", "300", "past_256")) and rc == 0:
            fail("%s: taken (%s)" % (name, info))
    print("damaged: %d files, each refused (%d) or loaded cleanly (%d, runs held to the picture)" %
          (len(files), refused, len(files) - refused))


def main():
    global WORK
    group, tool = sys.argv[1], sys.argv[2]
    wine = sys.argv[3] if len(sys.argv) > 3 else None
    kit = Kit(tool, wine)
    with tempfile.TemporaryDirectory(prefix="still_") as WORK:
        {"own": group_own, "system": group_system, "probe": group_probe, "saves": group_saves,
         "damaged": group_damaged}[group](kit)
    if failures:
        print("%d failures" % len(failures))
        sys.exit(1)


if __name__ == "__main__":
    main()
