#!/usr/bin/python3
"""Outside checks of the graphics input through mediadump: real inputs of every kind the build
reads, made by tools that are not ours (GStreamer's qtmux, numpy) or by our own writers checked
elsewhere (zivoencode, the Kestrix writer of the older format's outside check), probed by name,
by a bare name and under a wrong extension, and every delivered frame compared with an
independent decode (zivodump's planes through numpy's BT.601 model, ksxdump's pictures, the
frames that went into the muxer).

usage: gfile_check.py BINDIR [WINE_RUN C_CALLER]   (BINDIR holds mediadump, zivoencode, zivodump, ksxdump)
"""
import os
import struct
import subprocess
import sys
import tempfile
import wave

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "oldformat"))
import outside_check as ksx  # noqa: E402  the independent Kestrix writer
sys.path.insert(0, os.path.join(ROOT, "tests", "media", "picture"))
import picture_model as pm  # noqa: E402  the groundwork's numpy models of the picture filters

PHOTOS = "/usr/lib/python3/dist-packages/skimage/data"
CONVERT = "/usr/bin/convert"
KIND_NAMES = {"3": "BMP still image", "4": "GIF still image", "5": "TIF still image",
              "6": "JPEG still image", "7": "TGA still image", "8": "PNG still image",
              "9": "PCX still image"}


class Check:
    def __init__(self, bindir, wine, c_caller):
        self.bindir, self.wine, self.c_caller = bindir, wine, c_caller
        self.exe = ".exe" if wine else ""
        self.tmp = tempfile.mkdtemp(prefix="gfile-check-")
        self.failures = 0
        self.checks = 0

    def path(self, name):
        return os.path.join(self.tmp, name)

    def arg(self, p):
        return "Z:" + p.replace("/", "\\") if self.wine else p

    def tool(self, name, *args, check=True):
        cmd = ([self.wine] if self.wine else []) + [os.path.join(self.bindir, name + self.exe)]
        cmd += [self.arg(a) if a.startswith(self.tmp) else a for a in args]
        r = subprocess.run(cmd, capture_output=True)
        if check and r.returncode != 0:
            raise RuntimeError(f"{name} {args}: {r.returncode} {r.stderr.decode(errors='replace')}")
        return r

    def expect(self, ok, what):
        self.checks += 1
        if not ok:
            self.failures += 1
            print("FAIL:", what)

    def info(self, name, *switches):
        r = self.tool("mediadump", "info", name, *switches, check=False)
        if r.returncode != 0:
            return None, r.stderr.decode(errors="replace")
        out = {}
        for line in r.stdout.decode().splitlines():
            k, _, v = line.partition(": ")
            out[k] = v
        return out, r.stderr.decode(errors="replace")

    def frames(self, name, *switches):
        """Every delivered frame as an (h, w, 4) RGBA array (PAM) or (h, w, 3) RGB (PPM)."""
        d = self.path("frames-" + os.path.basename(name))
        subprocess.run(["rm", "-rf", d])
        os.makedirs(d)
        r = self.tool("mediadump", "frames", name, d, *switches, check=False)
        self.expect(r.returncode == 0, f"frames {name}: {r.stderr.decode(errors='replace')[-300:]}")
        out = []
        for f in sorted(os.listdir(d)):
            out.append(read_netpbm(os.path.join(d, f)))
        return out, r.stderr.decode(errors="replace")

    # ---- kinds ------------------------------------------------------------------------------

    def zivo(self):
        w, h, n = 64, 48, 10
        bgra = self.path("pan.bgra")
        subprocess.run(["/usr/bin/python3", os.path.join(ROOT, "scripts", "pan_frames.py"),
                        os.path.join(PHOTOS, "chelsea.png"), str(w), str(h), str(n), bgra],
                       check=True)
        movie = self.path("pan.ziv")
        self.tool("zivoencode", "--size", f"{w}x{h}", "--rate", "10/1", bgra, movie)
        y4m = self.path("pan.y4m")
        self.tool("zivodump", "video", movie, y4m)
        want = yuv_to_rgb(read_y4m(y4m, w, h))
        info, _ = self.info(movie)
        self.probe_row(info, "pan.ziv", "131", "Zivo", w, h, 32, n, "10/1")
        got, _ = self.frames(movie)
        self.expect(len(got) == n, f"zivo: {len(got)} frames")
        for i, (g, e) in enumerate(zip(got, want)):
            self.expect(np.array_equal(g[..., :3], e), f"zivo frame {i + 1} against zivodump")
            self.expect(not g[..., 3].any(), f"zivo frame {i + 1}: alpha not asked for is 0")
        # Rate conversion 10 to 4 a second: source frames 1, 3, 6, 8 (frames read up to
        # delivered x 10 / 4 before each delivery).
        got, _ = self.frames(movie, "/A4")
        self.expect([frame_index(g, want) for g in got] == [0, 2, 5, 7],
                    f"zivo at 4/s: {[frame_index(g, want) for g in got]}")
        got, _ = self.frames(movie, "/S4", "/E6")
        self.expect([frame_index(g, want) for g in got] == [3, 4, 5], "zivo frames 4-6")
        self.filtered(movie, want)
        return movie

    def filtered(self, movie, frames):
        """Scaled (each kernel), de-interlaced and point-filtered frames against the groundwork's
        models of the same stages over the independent decode."""
        src = frames[2]
        argb = np.concatenate([np.zeros(src.shape[:2] + (1,), np.int64), src.astype(np.int64)], -1)
        for z, k in (("0", 0), ("100", 1), ("200", 2)):
            got, _ = self.frames(movie, "/(40", "/)30", "/S3", "/E3", f"/Z{z}")
            want, exact = pm.resample_model(argb, k, 40, 30)
            if len(got) != 1:
                self.expect(False, f"scaled kernel {k}: {len(got)} frames")
                continue
            diff = np.abs(got[0][..., :3].astype(np.int64) - want[..., 1:])
            near = np.abs(exact[..., 1:] - np.floor(exact[..., 1:]) - 0.5) < 1e-9
            self.expect(diff.max() <= 1 and not np.any((diff > 0) & ~near),
                        f"zivo scaled to 40x30 kernel {k} against the model (max {diff.max()})")
        # Blended de-interlace keeping odd lines, then gamma, contrast and brightness.
        got, _ = self.frames(movie, "/S3", "/E3", "/;10", "/]3;2", "/{20", "/[90")
        want = pm.point_model(pm.deinterlace_model(argb, 10), 1.5, 0, 20, 90)
        self.expect(len(got) == 1 and np.array_equal(got[0][..., :3], want[..., 1:]),
                    "zivo de-interlaced and point-filtered against the model")
        # 8-bit output with a new palette every 5 frames: at most 256 colours a frame, close to
        # the true-colour frames.
        got, _ = self.frames(movie, "/Z2", "/U5")
        self.expect(len(got) == len(frames), f"8-bit zivo: {len(got)} frames")
        for i, (g, e) in enumerate(zip(got, frames)):
            colours = len(np.unique(g.reshape(-1, 3), axis=0))
            err = np.abs(g.astype(np.int64) - e).mean()
            self.expect(colours <= 256 and err < 6, f"8-bit zivo frame {i + 1}: {colours} colours, "
                        f"mean error {err:.2f}")

    def kestrix(self):
        w, h = 70, 50
        first = ksx.quantised("astronaut.png", w, h, 64, self.tmp)
        second = ksx.quantised("chelsea.png", w, h, 48, self.tmp)
        pal0, idx0 = ksx.to_palette(first)
        pal1, idx1 = ksx.to_palette(second)
        frames = [{"indexes": idx0, "palette": pal0}, {"indexes": idx0[::-1].copy()},
                  {"indexes": idx1, "palette": pal1}]
        name = self.path("photos.ksx")
        with open(name, "wb") as f:
            f.write(ksx.build(w, h, frames, frame_time=40))
        rgb = self.path("photos.rgb")
        self.tool("ksxdump", "video", name, rgb)
        want = np.fromfile(rgb, dtype=np.uint8).reshape(-1, h, w, 3)
        info, _ = self.info(name)
        self.probe_row(info, "photos.ksx", "129", "Kestrix", w, h, 8, 3, "25/1")
        got, _ = self.frames(name)
        self.expect(len(got) == 3, f"kestrix: {len(got)} frames")
        for i, (g, e) in enumerate(zip(got, want)):
            self.expect(np.array_equal(g[..., :3], e), f"kestrix frame {i + 1} against ksxdump")
        # 8-bit output keeping the file's palette: the indexes come through as they are.
        got, _ = self.frames(name, "/Z1")
        for i, (g, e) in enumerate(zip(got, want)):
            self.expect(np.array_equal(g, e), f"kestrix 8-bit frame {i + 1} through its palette")
        return name

    def quicktime(self):
        w, h, n = 48, 32, 6
        raw, movie = self.path("bars.rgb"), self.path("bars.mov")
        subprocess.run(["gst-launch-1.0", "-q", "videotestsrc", "pattern=ball", f"num-buffers={n}",
                        "!", f"video/x-raw,format=RGB,width={w},height={h},framerate=6/1", "!",
                        "tee", "name=t", "t.", "!", "queue", "!", "qtmux", "!", "filesink",
                        f"location={movie}", "t.", "!", "queue", "!", "filesink",
                        f"location={raw}"], check=True)
        want = np.fromfile(raw, dtype=np.uint8).reshape(n, h, w, 3)
        info, _ = self.info(movie)
        self.probe_row(info, "bars.mov", "33", "QuickTime", w, h, 32, n, "6/1")
        got, _ = self.frames(movie)
        self.expect(len(got) == n, f"quicktime: {len(got)} frames")
        for i, (g, e) in enumerate(zip(got, want)):
            self.expect(np.array_equal(g[..., :3], e), f"quicktime frame {i + 1} against qtmux input")
        # Clipped: a window from (-3, 5) of 20 x 40 leaves 3 columns left and 13 rows below black.
        got, _ = self.frames(movie, "/X-3", "/Y5", "/W20", "/H40")
        e = np.zeros((40, 20, 3), dtype=np.uint8)
        e[0:27, 3:20] = want[0][5:32, 0:17]
        self.expect(len(got) == n and np.array_equal(got[0][..., :3], e), "quicktime clipped frame 1")
        return movie

    def raw(self):
        w, h, n = 5, 3, 4  # an odd width: rows are stored padded to 8 bytes
        pal = np.arange(768, dtype=np.uint8).reshape(256, 3)[::-1].copy()
        data = bytearray(b"RAWB" + struct.pack("<4i", n, w, h, 5000))  # 20 frames a second
        pics = []
        for k in range(n):
            pic = ((np.arange(h * 8).reshape(h, 8) * 7 + k * 11) % 256).astype(np.uint8)
            if k == 0:
                data += struct.pack("<I", 0) + pal.tobytes()
            data += struct.pack("<I", 1) + pic.tobytes()
            pics.append(pic[:, :w])
        name = self.path("frames.raw")
        with open(name, "wb") as f:
            f.write(bytes(data))
        info, _ = self.info(name)
        self.probe_row(info, "frames.raw", "130", "", w, h, 8, n, "20/1")
        got, _ = self.frames(name)
        for i, (g, p) in enumerate(zip(got, pics)):
            self.expect(np.array_equal(g[..., :3], pal[p]), f"raw frame {i + 1}")
        return name

    def avi(self):
        """Read through the Windows video library in the Win32 build; refused natively."""
        w, h, n = 48, 32, 6
        raw, movie = self.path("ball.bgr"), self.path("ball.avi")
        subprocess.run(["gst-launch-1.0", "-q", "videotestsrc", "pattern=ball", f"num-buffers={n}",
                        "!", f"video/x-raw,format=BGR,width={w},height={h},framerate=6/1", "!",
                        "tee", "name=t", "t.", "!", "queue", "!", "mux.", "t.", "!", "queue", "!",
                        "filesink", f"location={raw}", "audiotestsrc", "num-buffers=6",
                        "samplesperbuffer=1333", "!",
                        "audio/x-raw,format=S16LE,rate=8000,channels=1", "!", "queue", "!", "mux.",
                        "avimux", "name=mux", "!", "filesink", f"location={movie}"], check=True)
        want = np.fromfile(raw, dtype=np.uint8).reshape(n, h, w, 3)[..., ::-1]
        info, err = self.info(movie)
        if not self.wine:
            self.expect(info is None and "[2] Error opening: " in err, f"avi natively: {info} {err}")
            return None
        self.probe_row(info, "ball.avi", "32", "AVI", w, h, 24, n, "6/1")
        self.expect(info is not None and info["has sound"] == "1", f"avi sound: {info}")
        got, _ = self.frames(movie)
        self.expect(len(got) == n, f"avi: {len(got)} frames")
        for i, (g, e) in enumerate(zip(got, want)):
            self.expect(np.array_equal(g[..., :3], e), f"avi frame {i + 1} against avimux input")
        got, _ = self.frames(movie, "/S3", "/E4")
        self.expect(len(got) == 2 and np.array_equal(got[0][..., :3], want[2]), "avi frames 3-4")
        # The same file grown to 2 GB (sparse): the warning, and it opens anyway.
        big = self.path("big.avi")
        subprocess.run(["cp", movie, big], check=True)
        os.truncate(big, 1 << 31)
        info, err = self.info(big)
        self.expect(info is not None and info["kind"] == "32" and
                    err.count("[4] This AVI file is larger than 2 GB.") == 1, f"2 GB avi: {err}")
        os.remove(big)
        return movie

    def from_c(self, files):
        """The C caller's record fields and frames against mediadump's."""
        # The movie, a still and the raw frames.
        names = [files[0][0], next(n for n, k in files if int(k) < 32), files[3][0]]
        r = subprocess.run([self.wine, self.c_caller] + [self.arg(n) for n in names],
                           capture_output=True, text=True)
        self.expect(r.returncode == 0, f"C caller: {r.stdout} {r.stderr[-300:]}")
        lines = r.stdout.splitlines()
        self.expect(len(lines) == 9, f"C caller printed {lines}")
        for k, name in enumerate(names):
            info, _ = self.info(name)
            head = (f"kind {info['kind']} {info['kind name']} {info['width']}x{info['height']} "
                    f"depth {info['depth']} frames {info['frames']} rate {info['rate']} output "
                    f"{info['output width']}x{info['output height']} pitch "
                    f"{(int(info['output width']) + 3) // 4 * 4}")
            self.expect(lines[3 * k:3 * k + 1] == [head], f"C caller on {name}: {lines[3 * k:]}")
            got, _ = self.frames(name)
            for n in range(2):
                rgba = got[min(n, len(got) - 1)]  # past the end: the last frame again
                bgra = np.concatenate([rgba[..., 2::-1], rgba[..., 3:]], axis=-1)
                s = 0
                for b in bgra.reshape(-1).tolist():
                    s = (s * 31 + b) & 0xFFFFFFFF
                want = f"frame {n + 1} delivered {n + 1} pitch {(int(info['output width']) + 3) // 4 * 16} sum {s:08x}"
                self.expect(len(lines) > 3 * k + 1 + n and lines[3 * k + 1 + n] == want,
                            f"C caller frame {n + 1} of {name}: {lines[3 * k + 1 + n:3 * k + 2 + n]} != {want}")

    def stills(self):
        """Stills written by ImageMagick from a photograph, read back by ImageMagick as the
        reference; the formats of the platform's imaging component only in the Win32 build."""
        w, h = 61, 40  # an odd width: the kit's rows are padded
        photo = os.path.join(PHOTOS, "chelsea.png")
        base = self.path("chelsea.ppm")
        subprocess.run([CONVERT, photo, "-resize", f"{w}x{h}!", "-depth", "8", base], check=True)
        files = []
        # (extension, kind, depth, options, exact, own format)
        table = [("bmp", "3", 24, [], True, False), ("pcx", "9", 8, ["-colors", "200"], True, True),
                 ("png", "8", 24, [], True, False), ("tga", "7", 24, [], True, True),
                 ("tif", "5", 24, ["-compress", "zip"], True, False),
                 ("jpg", "6", 24, ["-quality", "95"], False, False),
                 ("gif", "4", 8, ["-colors", "64"], True, False)]
        for ext, kind, depth, opts, exact, own in table:
            name = self.path(f"still-{ext}.{ext}")
            subprocess.run([CONVERT, base] + opts + [name], check=True)
            want = reference_rgb(name, w, h)
            info, err = self.info(name)
            if not own and not self.wine:
                self.expect(info is None and "[2] Error opening: " in err, f"{ext} natively: {info}")
                continue
            self.probe_row(info, f"still-{ext}.{ext}", kind, KIND_NAMES[kind], w, h, depth, 1, "15/1")
            got, _ = self.frames(name)
            if len(got) != 1:
                self.expect(False, f"{ext}: {len(got)} frames")
                continue
            diff = np.abs(got[0][..., :3].astype(np.int64) - want)
            if exact:
                self.expect(diff.max() == 0, f"{ext} against ImageMagick (max {diff.max()})")
            else:
                self.expect(diff.mean() < 2 and diff.max() < 40, f"{ext} against ImageMagick "
                            f"(mean {diff.mean():.2f}, max {diff.max()})")
            files.append((name, kind))
        # A TGA with its alpha channel, read with /Z1000.
        rgba = self.path("alpha.tga")
        subprocess.run([CONVERT, base, "(", "+clone", "-fx", "(i+j)%256/255", ")", "-alpha", "off",
                        "-compose", "CopyOpacity", "-composite", rgba], check=True)
        alpha = self.path("alpha.pgm")
        rgb = subprocess.run(["tgatoppm", "--alphaout=" + alpha, rgba], capture_output=True,
                             check=True).stdout
        want = np.concatenate([read_netpbm_bytes(rgb), read_netpbm(alpha)], axis=-1)
        info, _ = self.info(rgba)
        self.expect(info is not None and info["has alpha"] == "1", f"tga alpha: {info}")
        got, _ = self.frames(rgba, "/Z1000")
        self.expect(len(got) == 1 and np.array_equal(got[0], want), "tga with alpha against ImageMagick")
        # Refused: a BMP wider than 4096, and an LZW TIFF.
        wide = self.path("wide.bmp")
        subprocess.run([CONVERT, "-size", "5000x100", "xc:gray", "-type", "TrueColor", wide], check=True)
        lzw = self.path("lzw.tif")
        subprocess.run([CONVERT, base, "-compress", "lzw", lzw], check=True)
        for name in (wide, lzw):
            info, err = self.info(name)
            self.expect(info is None and err.count("[2] Error opening: ") == 1, f"{name}: {info}")
        return files

    def programs(self, movie, kestrix):
        """A copy of the player with a movie appended, its string resource naming the offset (the
        Windows loader reads it: Win32 build only). A plain player is no input."""
        player = os.path.join(self.bindir, "zivoplay.exe")
        image = bytearray(open(player, "rb").read())
        pad = "~".encode("utf-16-le") * 512
        at = image.find(pad)
        self.expect(at >= 0, "the player's string resource")
        text = (":%d /Q" % len(image)).encode("utf-16-le")
        image[at:at + len(text)] = text
        for inner, kind in ((movie, "131"), (kestrix, "129")):
            program = self.path(f"selfplay-{kind}.exe")
            with open(program, "wb") as f:
                f.write(image + open(inner, "rb").read())
            want, _ = self.frames(inner)
            info, err = self.info(program)
            self.expect(info is not None and info["kind"] == kind, f"{program}: {info} {err}")
            got, _ = self.frames(program)
            self.expect(len(got) == len(want) and all(np.array_equal(a, b) for a, b in zip(got, want)),
                        f"frames of {inner} inside a self-playing program")
        info, err = self.info(player)
        self.expect(info is None and "[2] Error opening: " in err, f"plain player: {info}")

    def sound(self):
        """A sox tone: blank 4 x 4 frames at 15 a second for its length plus one, and its sound
        through mediadump's sound command as the same PCM."""
        tone = self.path("tone.wav")
        subprocess.run(["sox", "-n", "-r", "22050", "-c", "1", "-b", "16", tone, "synth", "1.5",
                        "sine", "440"], check=True)
        info, err = self.info(tone)
        self.probe_row(info, "tone.wav", "512", "Sound-only", 4, 4, 8, 23, "15/1")
        self.expect(info is not None and info["has sound"] == "1", f"tone: {info}")
        got, _ = self.frames(tone)
        self.expect(len(got) == 23 and all(not g.any() for g in got), "tone: 23 black frames")
        out = self.path("tone-out.wav")
        r = self.tool("mediadump", "sound", tone, out, check=False)
        with wave.open(tone) as a, wave.open(out) as b:
            same = a.getparams()[:3] == b.getparams()[:3] and a.readframes(10 ** 6) == b.readframes(10 ** 6)
        self.expect(r.returncode == 0 and same, "mediadump sound gives the tone's PCM")
        return tone

    def probe_row(self, info, probed, kind, kind_name, w, h, depth, frames, rate):
        if info is None:
            self.expect(False, f"{probed} was not opened")
            return
        got = (os.path.basename(info["name"].replace("\\", "/")), info["kind"], info["kind name"],
               info["width"], info["height"], info["depth"], info["frames"], info["rate"])
        want = (probed, kind, kind_name, str(w), str(h), str(depth), str(frames), rate)
        self.expect(got == want, f"probe {probed}: {got} != {want}")

    def names(self, files):
        """Each file under a bare name and under a wrong extension."""
        for src, kind in files:
            base = os.path.splitext(src)[0]
            info, _ = self.info(base)
            self.expect(info is not None and info["kind"] == kind, f"bare name {base}: {info}")
            wrong = base + "-renamed.bmp"
            subprocess.run(["cp", src, wrong], check=True)
            info, _ = self.info(wrong)
            self.expect(info is not None and info["kind"] == kind, f"{wrong}: {info}")
        missing, err = self.info(self.path("missing.ziv"))
        self.expect(missing is None and "[2] Error opening: " in err, f"missing file: {err}")
        junk = self.path("junk.dat")
        with open(junk, "wb") as f:
            f.write(b"not a picture at all" * 10)
        info, err = self.info(junk)
        self.expect(info is None and err.count("[2] Error opening: ") == 1, f"junk: {err}")

    def run(self):
        files = [(self.zivo(), "131"), (self.kestrix(), "129"), (self.quicktime(), "33"),
                 (self.raw(), "130")]
        avi = self.avi()
        if avi:
            files.append((avi, "32"))
        files += self.stills()
        files.append((self.sound(), "512"))
        if self.wine:
            self.programs(files[0][0], files[1][0])
        self.names(files)
        if self.c_caller:
            self.from_c(files)
        print(f"{self.checks} checks, {self.failures} failed")
        return 1 if self.failures else 0


def reference_rgb(name, w, h):
    """ImageMagick's reading of a still, netpbm's for TGA (the ImageMagick here stores its TGA rows
    from the top while the header names the bottom-left origin; netpbm and the kit follow the
    header)."""
    if name.endswith(".tga"):
        return read_netpbm_bytes(subprocess.run(["tgatoppm", name], capture_output=True,
                                                check=True).stdout)
    ref = subprocess.run([CONVERT, name, "-depth", "8", "rgb:-"], capture_output=True,
                         check=True).stdout
    return np.frombuffer(ref, np.uint8).reshape(h, w, 3)


def read_netpbm(path):
    return read_netpbm_bytes(open(path, "rb").read())


def read_netpbm_bytes(data):
    if data.startswith(b"P7"):
        head, _, body = data.partition(b"ENDHDR\n")
        fields = dict(line.split(b" ", 1) for line in head.split(b"\n")[1:] if b" " in line)
        w, h = int(fields[b"WIDTH"]), int(fields[b"HEIGHT"])
        return np.frombuffer(body, dtype=np.uint8).reshape(h, w, 4)
    parts = data.split(b"\n", 3)
    w, h = map(int, parts[1].split())
    channels = 1 if parts[0] == b"P5" else 3
    return np.frombuffer(parts[3], dtype=np.uint8).reshape(h, w, channels)


def read_y4m(path, w, h):
    data = open(path, "rb").read()
    pos = data.index(b"\n") + 1
    frames = []
    cw, ch = (w + 1) // 2, (h + 1) // 2
    while pos < len(data):
        pos = data.index(b"\n", pos) + 1
        y = np.frombuffer(data, np.uint8, w * h, pos).reshape(h, w)
        pos += w * h
        u = np.frombuffer(data, np.uint8, cw * ch, pos).reshape(ch, cw)
        pos += cw * ch
        v = np.frombuffer(data, np.uint8, cw * ch, pos).reshape(ch, cw)
        pos += cw * ch
        frames.append((y, u, v))
    return frames


def yuv_to_rgb(frames):
    """BT.601 studio range in Q15, truncating toward zero, each chroma sample over 2 x 2."""
    out = []
    for y, u, v in frames:
        h, w = y.shape
        u = np.repeat(np.repeat(u.astype(np.int64), 2, 0), 2, 1)[:h, :w]
        v = np.repeat(np.repeat(v.astype(np.int64), 2, 0), 2, 1)[:h, :w]
        lum = ((np.clip(y.astype(np.int64), 16, 235) - 16) * 38154) >> 15

        def tdiv(a):
            return np.trunc(a / 32768.0).astype(np.int64)
        r = np.clip(lum + tdiv(52299 * (v - 128)), 0, 255)
        g = np.clip(lum + tdiv(26639 * (128 - v)) + tdiv(12837 * (128 - u)), 0, 255)
        b = np.clip(lum + tdiv(66101 * (u - 128)), 0, 255)
        out.append(np.stack((r, g, b), -1).astype(np.uint8))
    return out


def frame_index(got, frames):
    for i, f in enumerate(frames):
        if np.array_equal(got[..., :3], f):
            return i
    return -1


if __name__ == "__main__":
    sys.exit(Check(sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else None,
                   sys.argv[3] if len(sys.argv) > 3 else None).run())
