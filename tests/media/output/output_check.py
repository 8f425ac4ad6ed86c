#!/usr/bin/env python3
"""Files of the output writer read back by tools we did not write.

usage: output_check.py GROUP OGFILETOOL [WINE-RUN]
  stills  every still kind and depth from a photograph pan, read back by ImageMagick and netpbm
          (JPEG by PSNR at two JPEGLevel values); the naming of the numbered files
  flic    8-bit frames with palette changes, decoded by GStreamer's flxdec
  avi     (Win32 build) 24-bit and 8-bit video with 16-bit stereo sound, read back by GStreamer's
          avidemux; the RLE codec, a codec that only decodes, Cancel, a read-only folder
  dialog  (Win32 build, on the test display) the platform's compression dialog driven by xdotool:
          accepting its default writes an AVI that avidemux plays; Escape cancels the creation
  mediadump  (OGFILETOOL is then mediadump, beside zivoencode) `mediadump write` from a Zivo movie
          to a flic (flxdec), TGA and PCX stills (netpbm), in the Win32 build to an AVI with the
          movie's sound (avidemux); a name too long fails with exit 1
The stills the native build cannot write (the platform imaging component's formats) are checked
to be refused there, so nothing is skipped in silence.
"""
import os
import struct
import subprocess
import sys
import tempfile

import numpy as np

PHOTO = "/usr/lib/python3/dist-packages/skimage/data/astronaut.png"
HARNESS_INI = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "harness", "win.ini")
W, H, FRAMES = 96, 72, 6
failures = []


def fail(text):
    failures.append(text)
    print("FAIL:", text)


def check(cond, text):
    if not cond:
        fail(text)


def sh(cmd, **kw):
    return subprocess.run(cmd, check=True, capture_output=True, **kw).stdout


class Tool:
    def __init__(self, tool, wine, work):
        self.tool, self.wine, self.work = tool, wine, work

    def name(self, path):
        return "Z:" + path if self.wine else path

    def run(self, out, frames, *args, ini=None):
        cmd = ([self.wine] if self.wine else []) + [self.tool, self.name(out), self.name(frames)]
        cmd += [self.name(a) if isinstance(a, str) and a.startswith("/") else str(a) for a in args]
        env = dict(os.environ)
        seed = ini or HARNESS_INI
        env["QEL_WININI_SEED"] = seed
        env["QEL_WININI"] = seed
        p = subprocess.run(cmd, capture_output=True, text=True, env=env, timeout=300)
        return p.returncode, p.stdout


def photo_pan(frames, w, h):
    """Frames panning across a photograph (each one shifted 5 pixels right and 3 down)."""
    big = np.frombuffer(sh(["convert", PHOTO, "-resize", "160x120!", "rgb:-"]), np.uint8).reshape(120, 160, 3)
    return [big[3 * i:3 * i + h, 5 * i:5 * i + w].copy() for i in range(frames)]


def palette_frames(rgb_frames):
    """8-bit frames: 3-3-2 indices of the photograph, under a palette that changes every frame
    (its entries rotate), so the indices differ from frame to frame as well."""
    out = []
    for i, f in enumerate(rgb_frames):
        base = np.arange(256)
        pal = np.zeros((256, 3), np.uint8)
        pal[:, 0] = (base >> 5) * 255 // 7
        pal[:, 1] = ((base >> 2) & 7) * 255 // 7
        pal[:, 2] = (base & 3) * 255 // 3
        idx = ((f[:, :, 0] >> 5).astype(np.int32) << 5) | ((f[:, :, 1] >> 5).astype(np.int32) << 2) | (f[:, :, 2] >> 6)
        shift = 7 * i
        pal = np.roll(pal, shift, axis=0)            # entry (k + shift) holds colour k
        out.append((((idx + shift) % 256).astype(np.uint8), pal))
    return out


def write_frames(path, frames, pitch=None):
    """The tool's frames file: 32-bit BGRx frames from RGB arrays, or (indices, palette) pairs."""
    eight = isinstance(frames[0], tuple)
    h, w = (frames[0][0] if eight else frames[0]).shape[:2]
    pitch = pitch or w
    with open(path, "wb") as f:
        f.write(struct.pack("<5i", w, h, len(frames), 8 if eight else 32, pitch))
        for fr in frames:
            if eight:
                idx, pal = fr
                rows = np.zeros((h, pitch), np.uint8)
                rows[:, :w] = idx
                f.write(rows.tobytes() + pal.tobytes())
            else:
                rows = np.zeros((h, pitch, 4), np.uint8)
                rows[:, :w, 0], rows[:, :w, 1], rows[:, :w, 2] = fr[:, :, 2], fr[:, :, 1], fr[:, :, 0]
                rows[:, :w, 3] = 0x5A
                f.write(rows.tobytes())


def expected_rgb(fr):
    if isinstance(fr, tuple):
        idx, pal = fr
        return pal[idx]
    return fr


def magick_rgb(path):
    out = sh(["convert", path + ("[0]" if path.lower().endswith(".gif") else ""), "-auto-orient", "-depth", "8", "rgb:-"])
    return np.frombuffer(out, np.uint8)


def netpbm_rgb(path):
    ext = path.rsplit(".", 1)[1].lower()
    conv = {"bmp": "bmptopnm", "png": "pngtopnm", "tif": "tifftopnm", "gif": "giftopnm",
            "pcx": "pcxtoppm", "tga": "tgatoppm", "jpg": "jpegtopnm"}[ext]
    ppm = sh([conv, path])
    out = sh(["pnmtoplainpnm"], input=ppm) if False else ppm
    # P6: magic, width, height, maxval, one whitespace, then the bytes.
    parts = out.split(None, 4)
    check(parts[0] == b"P6", "%s: netpbm gave %r" % (path, parts[0]))
    return np.frombuffer(parts[4], np.uint8)


def psnr(a, b):
    mse = np.mean((a.astype(np.float64) - b.astype(np.float64)) ** 2)
    return 99.0 if mse == 0 else 10 * np.log10(255.0 ** 2 / mse)


def stills(tool, work):
    rgb = photo_pan(FRAMES, W, H)
    pal = palette_frames(rgb)
    f32, f8 = os.path.join(work, "f32.raw"), os.path.join(work, "f8.raw")
    write_frames(f32, rgb, pitch=W + 3)
    write_frames(f8, pal, pitch=W + 1)
    own = {"tga", "pcx"}
    cases = [("bmp", 32), ("bmp", 8), ("png", 32), ("png", 8), ("tif", 32), ("tif", 8),
             ("tga", 32), ("tga", 8), ("pcx", 8), ("gif", 8)]
    for ext, bits in cases:
        out = os.path.join(work, "s%d_%s.%s" % (bits, ext, ext))
        rc, text = tool.run(out, f32 if bits == 32 else f8)
        frames = rgb if bits == 32 else pal
        names = [os.path.join(work, "s%d_%s%d.%s" % (bits, ext, i, ext)) for i in range(FRAMES)]
        if not tool.wine and ext not in own:
            check(rc == 1 and not any(os.path.exists(n) for n in names),
                  "%s %d: the native build has no %s writer, yet rc %d" % (ext, bits, ext, rc))
            continue
        check(rc == 0, "%s %d: rc %d %s" % (ext, bits, rc, text))
        total = 0
        for i, n in enumerate(names):
            if not os.path.exists(n):
                fail("%s missing" % n)
                continue
            total += os.path.getsize(n)
            want = expected_rgb(frames[i]).reshape(-1)
            for reader, got in (("ImageMagick", magick_rgb(n)), ("netpbm", netpbm_rgb(n))):
                # The platform's TIFF encoder widens palette entries to 16 bits as v x 256, which
                # ImageMagick narrows back one lower; netpbm keeps the top byte and must be exact.
                slack = 1 if (ext, bits, reader) == ("tif", 8, "ImageMagick") else 0
                same = got.shape == want.shape and np.abs(got.astype(int) - want).max() <= slack
                check(same, "%s frame %d read by %s differs" % (n, i, reader))
        depth = sh(["identify", "-format", "%z %w %h", names[0] + ("[0]" if ext == "gif" else "")]).decode()
        check(depth.split()[1:] == [str(W), str(H)], "%s: identify says %s" % (names[0], depth))
        check(("written %d" % total) in text, "%s %d: written size %s, files %d" % (ext, bits, text, total))
        check(("description %s to %s" % (tool.name(names[0]), tool.name(names[-1]))) in text,
              "%s: description in %s" % (ext, text))
    # The naming table: digits from the count, the extension as written.
    for count, ext, first in ((1, "TGA", "one.TGA"), (9, "tga", "one0.tga"), (10, "Tga", "one00.Tga"),
                              (250, "tga", "one000.tga"), (10000, "tga", "one00000.tga")):
        d = os.path.join(work, "naming%d" % count)
        os.makedirs(d, exist_ok=True)
        rc, text = tool.run(os.path.join(d, "one." + ext), f32, "--count", count)
        got = sorted(os.listdir(d))
        check(rc == 0 and got and got[0] == first, "naming %d: %s %s" % (count, got, text))
    # JPEG at two levels of WIN.INI's JPEGLevel.
    if not tool.wine:
        rc, text = tool.run(os.path.join(work, "j.jpg"), f32)
        check(rc == 1, "jpg natively: rc %d" % rc)
        return
    files = {}
    for level in (30, 95):
        ini = os.path.join(work, "jpeg%d.ini" % level)
        open(ini, "w").write(open(HARNESS_INI).read() + "JPEGLevel=%d\n" % level)
        for bits, src, frames in ((32, f32, rgb), (8, f8, pal)):
            out = os.path.join(work, "q%d_%d.jpg" % (level, bits))
            rc, text = tool.run(out, src, ini=ini)
            check(rc == 0 and ("quality %d" % level) in text, "jpg %d %d: %s" % (level, bits, text))
            values = []
            for i in range(FRAMES):
                n = os.path.join(work, "q%d_%d%d.jpg" % (level, bits, i))
                values.append(psnr(magick_rgb(n), expected_rgb(frames[i]).reshape(-1)))
                files[(level, bits, i)] = open(n, "rb").read()
            # 8-bit frames are 3-3-2 colours, whose hard edges cost JPEG more.
            floor = 28.0 if bits == 32 else 23.0
            print("JPEGLevel %d, %d-bit frames: PSNR %.1f to %.1f dB (floor %.0f)" % (level, bits, min(values), max(values), floor))
            check(min(values) >= floor, "jpg %d %d-bit: PSNR %.1f" % (level, bits, min(values)))
    if files[(30, 32, 0)] == files[(95, 32, 0)]:
        # Wine's encoder takes the quality option and writes at its own fixed quality; the level
        # reaching the record is checked above.
        print("the platform's JPEG encoder ignored the quality: the files at 30 and 95 are the same")


def flxdec(path):
    cmd = ["gst-launch-1.0", "-q", "filesrc", "location=" + path, "blocksize=256", "!", "flxdec",
           "!", "videoconvert", "!", "video/x-raw,format=RGB", "!", "filesink", "location=" + path + ".rgb"]
    subprocess.run(cmd, check=True, capture_output=True, timeout=120)
    return np.frombuffer(open(path + ".rgb", "rb").read(), np.uint8)


def flic(tool, work):
    rgb = photo_pan(FRAMES, W, H)
    pal = palette_frames(rgb)
    for pitch in (W, W + 5):
        src = os.path.join(work, "flic%d.raw" % pitch)
        write_frames(src, pal, pitch=pitch)
        out = os.path.join(work, "anim%d" % pitch)   # no extension: the writer adds ".flc"
        rc, text = tool.run(out, src, "--rate", 30000, 1001)
        check(rc == 0, "flic: rc %d %s" % (rc, text))
        got = flxdec(out + ".flc")
        # flxdec shows the ring frame as one more frame: the first again.
        want = np.concatenate([expected_rgb(f).reshape(-1) for f in pal + [pal[0]]])
        check(got.shape == want.shape, "flic: %d bytes decoded, %d expected" % (got.size, want.size))
        check(got.shape == want.shape and np.array_equal(got, want), "flic pitch %d: frames differ" % pitch)
        check(("written %d" % os.path.getsize(out + ".flc")) in text, "flic size: %s" % text)
    # 32-bit frames to a flic are refused.
    src = os.path.join(work, "f32.raw")
    write_frames(src, rgb)
    rc, text = tool.run(os.path.join(work, "anim32"), src)
    check(rc == 1 and "Unsupported output file type or color depth." in text, "flic 32-bit: %s" % text)


def riff_chunks(data):
    """(fourcc, offset, size) of every chunk, lists walked into."""
    out = []
    def walk(start, end):
        p = start
        while p + 8 <= end:
            cc, size = data[p:p + 4], struct.unpack_from("<I", data, p + 4)[0]
            out.append((cc, p, size))
            if cc in (b"RIFF", b"LIST"):
                walk(p + 12, p + 8 + size)
            p += 8 + size + (size & 1)
    walk(0, len(data))
    return out


def avidemux(path, work, video_caps, audio=True):
    v, a = path + ".video", path + ".audio"
    cmd = ["gst-launch-1.0", "-q", "filesrc", "location=" + path, "!", "avidemux", "name=d",
           "d.video_0", "!", "queue", "!", "videoconvert", "!", video_caps, "!", "filesink", "location=" + v]
    if audio:
        cmd += ["d.audio_0", "!", "queue", "!", "filesink", "location=" + a]
    subprocess.run(cmd, check=True, capture_output=True, timeout=120)
    return np.frombuffer(open(v, "rb").read(), np.uint8), open(a, "rb").read() if audio else b""


def avi(tool, work):
    n = 30
    rgb = photo_pan(n // 5, W, H) * 5
    rgb = [np.roll(f, i, axis=1) for i, f in enumerate(rgb)]
    # Two palettes, the second from frame 15 on: the platform's library refuses a format change
    # after a few palette changes, and readers show every frame with the first palette anyway.
    pal = [palette_frames([f] * (1 if i < 15 else 2))[-1] for i, f in enumerate(rgb)]
    pcm = os.path.join(work, "sound.raw")
    sh(["sox", "-n", "-r", "44100", "-b", "16", "-c", "2", "-e", "signed", "-t", "raw", pcm,
        "synth", "1.5", "sine", "440", "sine", "660"])
    source = open(pcm, "rb").read()
    for bits, frames in ((32, rgb), (8, pal)):
        src = os.path.join(work, "a%d.raw" % bits)
        write_frames(src, frames, pitch=W + 2)
        out = os.path.join(work, "movie%d.avi" % bits)
        rc, text = tool.run(out, src, "--sound", pcm, 44100, 16, 2, "--codec", "DIB ", "--rate", 30000, 1001)
        check(rc == 0, "avi %d: rc %d %s" % (bits, rc, text))
        amounts = [int(l.split()[1]) for l in text.splitlines() if l.startswith("sound ")]
        total = 30 * 1001 * 176400 // 30000 // 4 * 4
        check(all(a % 4 == 0 for a in amounts) and sum(amounts) == total,
              "avi %d: amounts %s sum %d, track %d" % (bits, amounts[:3], sum(amounts), total))
        data = open(out, "rb").read()
        strh = [o for cc, o, s in riff_chunks(data) if cc == b"strh"]
        handler = data[strh[0] + 12:strh[0] + 16] if strh else b"?"
        check(handler == b"\0\0\0\0", "avi %d: video handler %r for uncompressed frames" % (bits, handler))
        video, audio = avidemux(out, work, "video/x-raw,format=RGB")
        want = np.concatenate([expected_rgb(f).reshape(-1) for f in frames[:1]] if bits == 8 else
                              [expected_rgb(f).reshape(-1) for f in frames])
        if bits == 32:
            check(video.shape == want.shape and np.array_equal(video, want), "avi 24-bit frames differ")
        else:
            # Readers show the first palette; the frames whose palette changed carry 'xxpc' chunks.
            want = np.concatenate([expected_rgb(f).reshape(-1) for f in frames[:15]])
            check(video.size == n * W * H * 3 and np.array_equal(video[:want.size], want),
                  "avi 8-bit frames under the first palette differ, or %d bytes" % video.size)
            pcs = sum(1 for cc, o, s in riff_chunks(data) if cc[2:] == b"pc")
            check(pcs == 1, "avi 8-bit: %d palette changes, 1 expected" % pcs)
        check(audio == source[:total], "avi %d: PCM differs (%d of %d bytes)" % (bits, len(audio), total))
    # RLE for 8-bit frames: the platform's own compressor.
    src = os.path.join(work, "a8.raw")
    out = os.path.join(work, "rle.avi")
    rc, text = tool.run(out, src, "--codec", "MRLE")
    check(rc == 0, "avi rle: %s" % text)
    data = open(out, "rb").read()
    strf = [o for cc, o, s in riff_chunks(data) if cc == b"strf"]
    check(strf and struct.unpack_from("<I", data, strf[0] + 8 + 16)[0] == 1, "avi rle: not BI_RLE8")
    # A codec that only decodes here: the frames are written uncompressed, with a warning.
    out = os.path.join(work, "cvid.avi")
    rc, text = tool.run(out, os.path.join(work, "a32.raw"), "--codec", "cvid")
    check(rc == 0 and "status 4 " in text, "avi cvid fallback: %s" % text)
    video, _ = avidemux(out, work, "video/x-raw,format=RGB", False) if rc == 0 else (np.zeros(0, np.uint8), b"")
    check(video.size == n * W * H * 3, "avi cvid fallback: %d bytes of frames" % video.size)
    # Cancel in the codec choice.
    rc, text = tool.run(os.path.join(work, "cancel.avi"), src, "--codec", "cancel")
    check(rc == 1 and "status 2 Error creating the output AVI file." in text, "avi cancel: %s" % text)
    # A folder where nothing can be made (the tests run as root, who ignores a folder's mode
    # bits, so /proc stands for the read-only folder).
    rc, text = tool.run("/proc/ogfile_check.avi", src, "--codec", "DIB ")
    check(rc == 1 and "status 2 Error creating the output AVI file." in text, "avi read-only folder: rc %d %s" % (rc, text))

def xdo_window(title, proc, seconds=60):
    """The id of a visible window whose name is the title, while the process runs."""
    import time
    end = time.time() + seconds
    while time.time() < end and proc.poll() is None:
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % title],
                             capture_output=True, text=True).stdout.split()
        if out:
            return out[0]
        time.sleep(0.2)
    return None


def dialog(tool, work):
    rgb = photo_pan(FRAMES, W, H)
    src = os.path.join(work, "d32.raw")
    write_frames(src, rgb)
    for key, ok in (("Return", True), ("Escape", False)):
        out = os.path.join(work, "dialog%d.avi" % ok)
        cmd = [tool.wine, tool.tool, tool.name(out), tool.name(src)]
        env = dict(os.environ, QEL_WININI_SEED=HARNESS_INI)
        proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, text=True, env=env)
        # The codec choice, "Video Compression"; some versions of the library put "Compress
        # options" around it, which the same key answers.
        w = xdo_window("Video Compression", proc)
        check(w is not None, "dialog: no window 'Video Compression'")
        if w:
            subprocess.run(["xdotool", "key", "--window", w, key], check=True)
        w = xdo_window("Compress options", proc, 5)
        if w:
            subprocess.run(["xdotool", "key", "--window", w, key], check=True)
        try:
            text = proc.communicate(timeout=120)[0]
        except subprocess.TimeoutExpired:
            proc.kill()
            text = proc.communicate()[0]
        if ok:
            check(proc.returncode == 0, "dialog accepted: rc %s %s" % (proc.returncode, text))
            video, _ = avidemux(out, work, "video/x-raw,format=RGB", False) if proc.returncode == 0 else (np.zeros(0), b"")
            want = np.concatenate([f.reshape(-1) for f in rgb])
            check(video.shape == want.shape and np.array_equal(video, want), "dialog accepted: frames differ")
        else:
            check(proc.returncode == 1 and "status 2 Error creating the output AVI file." in text,
                  "dialog cancelled: rc %s %s" % (proc.returncode, text))


def dump_rgb(path):
    """A frame of mediadump frames (PAM RGB_ALPHA or PPM) as flat RGB bytes."""
    data = open(path, "rb").read()
    if data.startswith(b"P7"):
        return np.frombuffer(data.split(b"ENDHDR\n", 1)[1], np.uint8).reshape(-1, 4)[:, :3].reshape(-1)
    return np.frombuffer(data.split(None, 4)[4], np.uint8)


def mediadump_write(tool, work):
    """mediadump write against the frames mediadump itself delivers from the same movie."""
    bindir = os.path.dirname(tool.tool)
    exe = ".exe" if tool.wine else ""

    def run(name, *args):
        cmd = ([tool.wine] if tool.wine else []) + [os.path.join(bindir, name + exe)]
        cmd += [tool.name(a) if a.startswith("/") and len(a) > 3 else a for a in args]
        return subprocess.run(cmd, capture_output=True, text=True, timeout=300)

    w, h, n = 70, 50, 5   # rows of 70 pixels: the 8-bit frames are delivered padded to 72
    bgra = os.path.join(work, "pan.bgra")
    rgb = photo_pan(n, w, h)
    with open(bgra, "wb") as f:
        for fr in rgb:
            f.write(np.concatenate([fr[..., ::-1], np.zeros((h, w, 1), np.uint8)], axis=2).tobytes())
    wav = os.path.join(work, "tone.wav")
    sh(["sox", "-n", "-r", "22050", "-b", "16", "-c", "2", wav, "synth", "0.5", "sine", "440", "sine", "660"])
    movie = os.path.join(work, "pan.ziv")
    r = run("zivoencode", "--size", "%dx%d" % (w, h), "--rate", "10/1", "--wav", wav, bgra, movie)
    check(r.returncode == 0, "zivoencode: %s" % r.stderr[-300:])

    def delivered(*switches):
        d = tempfile.mkdtemp(dir=work)
        r = run("mediadump", "frames", movie, d, *switches)
        check(r.returncode == 0, "mediadump frames: %s" % r.stderr[-300:])
        names = sorted(os.listdir(d))
        return [dump_rgb(os.path.join(d, x)) for x in names]

    def write(out, *switches):
        r = run("mediadump", "write", movie, out, *switches)
        check(r.returncode == 0, "write %s: rc %d %s" % (os.path.basename(out), r.returncode, r.stderr[-300:]))
        return r.stdout

    true_colour, palette = delivered(), delivered("/Z2", "/U5")
    check(len(true_colour) == n and len(palette) == n, "mediadump delivered %d and %d frames"
          % (len(true_colour), len(palette)))
    flc = os.path.join(work, "out.flc")
    text = write(flc, "/Z2", "/U5")
    check(("written %d" % os.path.getsize(flc)) in text, "flic size: %s" % text)
    # The flic is 72 wide (the writer keeps flic widths a multiple of 4): the columns beyond
    # the frame's 70 are index 0 and not compared.
    got = flxdec(flc)
    want = np.stack([f.reshape(h, w, 3) for f in palette + palette[:1]])   # and the ring frame
    fw = (w + 3) & ~3
    check(got.size == want.size // w * fw, "write flic: %d bytes decoded, %d expected" % (got.size, want.size // w * fw))
    if got.size == want.size // w * fw:
        got = got.reshape(n + 1, h, fw, 3)[:, :, :w]
        check(np.array_equal(got, want), "write flic: frames %s differ" %
              [i for i in range(n + 1) if not np.array_equal(got[i], want[i])])
    for name, switches, frames in (("still.tga", (), true_colour), ("still.pcx", ("/Z2", "/U5"), palette)):
        text = write(os.path.join(work, name), *switches)
        stem, ext = os.path.splitext(name)
        files = [os.path.join(work, "%s%d%s" % (stem, i, ext)) for i in range(n)]
        size = sum(os.path.getsize(f) for f in files if os.path.exists(f))
        check(("written %d" % size) in text, "%s size %d: %s" % (name, size, text))
        for i, f in enumerate(files):
            got = netpbm_rgb(f) if os.path.exists(f) else None
            check(got is not None and np.array_equal(got, frames[i]), "write %s: frame %d differs" % (name, i))
    if tool.wine:
        avi = os.path.join(work, "out.avi")
        write(avi)
        video, audio = avidemux(avi, work, "video/x-raw,format=RGB")
        # GStreamer's RGB rows are 4-byte aligned: 212 bytes for 70 pixels.
        stride = (w * 3 + 3) & ~3
        want = np.stack([f.reshape(h, w * 3) for f in true_colour])
        check(video.size == n * h * stride, "write avi: %d bytes of video, %d expected" % (video.size, n * h * stride))
        if video.size == n * h * stride:
            video = video.reshape(n, h, stride)[:, :, :w * 3]
            check(np.array_equal(video, want), "write avi: frames %s differ" %
                  [i for i in range(n) if not np.array_equal(video[i], want[i])])
        pcm = os.path.join(work, "source.wav")
        r = run("mediadump", "sound", movie, pcm)
        source = open(pcm, "rb").read()[44:] if r.returncode == 0 else b"?"
        check(audio == source, "write avi: sound %d bytes, the movie's %d" % (len(audio), len(source)))
    r = run("mediadump", "write", movie, os.path.join(work, "a" * 300 + ".tga"))
    check(r.returncode == 1 and "The output file name is too long." in r.stderr and "written" not in r.stdout,
          "name too long: rc %d %s" % (r.returncode, r.stderr[-200:]))


def main():
    group, tool_path = sys.argv[1], sys.argv[2]
    wine = sys.argv[3] if len(sys.argv) > 3 else None
    with tempfile.TemporaryDirectory(prefix="ogfile_") as work:
        tool = Tool(tool_path, wine, work)
        {"stills": stills, "flic": flic, "avi": avi, "dialog": dialog,
         "mediadump": mediadump_write}[group](tool, work)
    print("%s: %d failures" % (group, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
