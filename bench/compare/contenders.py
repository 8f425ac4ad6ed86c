"""The three codecs of the comparison: how each encodes, decodes to planes and is timed.

Every encoder is one-pass, single-threaded, at 30 frames a second with a keyframe every KEY
frames; a look-ahead of LOOKAHEAD frames where the encoder has one (ours, VP8's lag; Theora has
none). Encoding is timed in CPU seconds of the process, so that encodes running side by side do
not spoil each other's figures. Decoding is timed over a whole decoding process, output
discarded, in CPU seconds (what a shared machine's load disturbs least) and in wall-clock seconds.
"""
import os
import subprocess
import time

KEY = 30
LOOKAHEAD = 8
RATE = (30, 1)


def run(cmd, stdout=subprocess.DEVNULL):
    """Runs cmd to its end; returns the CPU seconds (user and system, every thread) it used."""
    p = subprocess.Popen(cmd, stdout=stdout, stderr=subprocess.PIPE)
    err = p.stderr.read()
    _, status, usage = os.wait4(p.pid, 0)
    p.returncode = os.waitstatus_to_exitcode(status)
    if p.returncode != 0:
        raise RuntimeError("%s failed (%d): %s" % (" ".join(cmd), p.returncode,
                                                   err.decode(errors="replace")[-2000:]))
    return usage.ru_utime + usage.ru_stime


class Ours:
    name = "zivo"
    suffix = ".ziv"

    def __init__(self, bin_dir):
        self.bin = bin_dir

    def encode(self, clip, out, width, height, bpp, threads=1):
        # The rate is a byte target for every frame; the maximum stays the tool's default (three
        # times the target).
        target = int(round(bpp * width * height / 8))
        return run([os.path.join(self.bin, "zivoencode"), "--size", "%dx%d" % (width, height),
                    "--rate", "%d/%d" % RATE, "--target", str(target), "--key", str(KEY),
                    "--lookahead", str(LOOKAHEAD), "--threads", str(threads), clip.bgra, out])

    def planes(self, movie, out):
        run([os.path.join(self.bin, "zivodump"), "video", movie, out + ".y4m"])
        return out + ".y4m"

    def decode_command(self, movie):
        # One open, decode of every frame into the frame buffers and close, per process.
        return [os.path.join(self.bin, "bench_movie_decode"), movie, "1"]


class Vp8:
    name = "vp8"
    suffix = ".ivf"

    def encode(self, clip, out, width, height, bpp):
        kbps = bpp * width * height * RATE[0] / RATE[1] / 1000
        # --good with --cpu-used=0: the encoder's most thorough one-pass setting, as ours spends
        # its time on quality too. Keyframes exactly every KEY frames, as ours.
        return run(["vpxenc", "--codec=vp8", "--good", "--cpu-used=0", "--passes=1",
                    "--threads=1", "--end-usage=vbr", "--target-bitrate=%d" % round(kbps),
                    "--kf-min-dist=%d" % KEY, "--kf-max-dist=%d" % KEY,
                    "--lag-in-frames=%d" % LOOKAHEAD, "--fps=%d/%d" % RATE, "--ivf", "-q",
                    "-o", out, clip.y4m])

    def planes(self, movie, out):
        run(["vpxdec", "--codec=vp8", "--threads=1", "--i420", "-o", out + ".yuv", movie])
        return out + ".yuv"

    def decode_command(self, movie):
        return ["vpxdec", "--codec=vp8", "--threads=1", "--i420", "--noblit", movie]


class Theora:
    name = "theora"
    suffix = ".ogv"

    def encode(self, clip, out, width, height, bpp):
        kbps = bpp * width * height * RATE[0] / RATE[1] / 1000
        # One-pass at a bit rate; the rate buffer is the default (the keyframe interval).
        return run(["theora_encoder_example", "-V", str(round(kbps)), "-k", str(KEY),
                    "-o", out, clip.y4m])

    def planes(self, movie, out):
        run(["theora_dump_video", "-o", out + ".y4m", movie])
        return out + ".y4m"

    def decode_command(self, movie):
        # -f: decode every frame and write nothing.
        return ["theora_dump_video", "-f", movie]


def time_decode(cmd, frames):
    """One whole decoding process: frames per CPU second (user and system, every thread) and
    frames per wall-clock second, from its start to its exit."""
    start = time.perf_counter()
    cpu = run(cmd)
    wall = time.perf_counter() - start
    return frames / cpu, frames / wall
