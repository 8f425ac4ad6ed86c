"""Outside checks of the sound input through sfile_dump: speech from espeak-ng and music-like sound
from sox at 8 and 16 bits, mono and stereo, 8000 to 48000 Hz, delivered at other rates, bits and
channels and compared byte for byte with the converter model; ranges; a WAV written to a pipe;
raw PCM; refused formats; the tracks of a two-track movie made by zivoencode against zivodump;
lists and numbered sequences of WAVs; QuickTime sound from a movie made by qtmux.
usage: sound_check.py BIN WORK [WINE-RUN]"""
import os
import shutil
import subprocess
import sys
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sound_model as model  # noqa: E402

BIN, WORK = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
WINE = sys.argv[3:4]
EXE = ".exe" if WINE else ""
os.makedirs(WORK, exist_ok=True)
failures = []


# Natively the names are given relative to the work folder, which the tools run in: the input's
# path routines and list switches follow the Windows rules ('\\' and ':' separate, '/' starts a
# switch), so a folder above named like "s26a" or "tmp.x" would read as a switch or an extension.
def path(p):
    return "Z:" + p.replace("/", "\\") if WINE else os.path.relpath(p, WORK)


def run(tool, *args):
    return subprocess.run(WINE + [os.path.join(BIN, tool + EXE)] + [str(a) for a in args],
                          capture_output=True, text=True, cwd=WORK)


def sox(*args):
    subprocess.run(["sox", "-V1", "-D", "-R"] + [str(a) for a in args], check=True)


def wav_pcm(name):
    with wave.open(name, "rb") as w:
        return (w.getframerate(), w.getsampwidth() * 8, w.getnchannels(),
                w.readframes(w.getnframes()))


def dump(name, rate=0, bits=0, channels=0, start=0, end=0, track=0, raw=0, skip=0, piece=4096,
         reset=True):
    out = os.path.join(WORK, "out.raw")
    if os.path.exists(out):
        os.remove(out)
    p = run("sfile_dump", path(name), rate, bits, channels, start, end, track, raw, skip, piece,
            path(out), "reset" if reset else "")
    data = open(out, "rb").read() if p.returncode == 0 else None
    return p, data


def check(label, ok, detail=""):
    if not ok:
        failures.append(label + (": " + detail if detail else ""))


# ---- material --------------------------------------------------------------------------------
speech = os.path.join(WORK, "speech.wav")
subprocess.run(["espeak-ng", "-w", speech, "Sound input, converted on the fly."], check=True,
               capture_output=True)
music = os.path.join(WORK, "music.wav")
sox("-n", "-r", 44100, "-c", 2, "-b", 16, music, "synth", 1.5, "pluck", "C3", "pluck", "G3",
    "remix", "1,2", "1", "vol", 0.5)
sources = {}
for rate, bits, ch, base in [(8000, 8, 1, speech), (11025, 16, 1, speech), (22050, 8, 2, music),
                             (44100, 16, 2, music), (48000, 16, 1, music), (16000, 8, 1, music)]:
    name = os.path.join(WORK, "src-%d-%d-%d.wav" % (rate, bits, ch))
    sox(base, "-r", rate, "-b", bits, "-c", ch, "-e", "unsigned-integer" if bits == 8 else
        "signed-integer", name)
    sources[(rate, bits, ch)] = name

# ---- conversions against the model -----------------------------------------------------------
cases = [
    # source, output rate, bits, channels, piece
    ((44100, 16, 2), 22050, 8, 1, 4096),   # the average of two frames, channels averaged
    ((11025, 16, 1), 22050, 16, 1, 1001),  # every second frame a midpoint
    ((11025, 16, 1), 44100, 8, 2, 333),
    ((8000, 8, 1), 48000, 16, 2, 4096),
    ((8000, 8, 1), 8000, 16, 1, 7),
    ((22050, 8, 2), 11025, 16, 2, 4096),
    ((22050, 8, 2), 32000, 8, 1, 65536),
    ((44100, 16, 2), 44100, 16, 1, 1001),
    ((44100, 16, 2), 8000, 16, 2, 4096),
    ((48000, 16, 1), 44100, 8, 1, 4096),
    ((16000, 8, 1), 16000, 8, 1, 1),
    ((48000, 16, 1), 0, 0, 0, 4096),       # the source's own format
]
for src, orate, obits, och, piece in cases:
    name = sources[src]
    rate, bits, ch, pcm = wav_pcm(name)
    want_rate, want_bits, want_ch = orate or rate, obits or bits, och or ch
    want = model.convert(model.to_values(pcm, bits, ch), rate, want_rate, want_bits, want_ch)
    p, got = dump(name, orate, obits, och, piece=piece)
    label = "%s -> %d/%d/%d in %d" % (src, want_rate, want_bits, want_ch, piece)
    check(label, p.returncode == 0, p.stderr)
    if got is not None:
        check(label, got == want, "%d bytes, model %d" % (len(got), len(want)))

# ---- ranges ------------------------------------------------------------------------------------
name = sources[(22050, 8, 2)]
rate, bits, ch, pcm = wav_pcm(name)
fb = bits * ch // 8
for start, end in [(250, 1000), (0, 500), (700, 0), (5000, 0), (-100, -600), (1000, 300)]:
    s = start if start >= 0 else -start  # a WAV has no video: -n is n ms
    e = end if end >= 0 else -end
    skip, count = model.range_bytes(len(pcm) // fb * fb, fb, rate, s, e)
    want = model.convert(model.to_values(pcm[skip:skip + count], bits, ch), rate, 16000, 16, 1)
    p, got = dump(name, 16000, 16, 1, start, end)
    check("range %d %d" % (start, end), p.returncode == 0 and got == want,
          p.stderr + " %s bytes, model %d" % (None if got is None else len(got), len(want)))
# A start past the end ignores the range.
p, whole = dump(name, start=0)
p, late = dump(name, start=5000)
check("a start past the end", whole is not None and late == whole)

# ---- a WAV written to a pipe (its data size runs past the file) --------------------------------
piped = os.path.join(WORK, "pipe.wav")
with open(piped, "wb") as f:
    subprocess.run("sox -V1 -D -R -n -r 22050 -b 16 -c 2 -t wav - synth 0.5 sine 440 | cat",
                   shell=True, stdout=f, check=True)
p, got = dump(piped)
check("pipe WAV", p.returncode == 0 and got is not None and len(got) == 44100,  # 0.5 s of 22050 Hz 16-bit stereo
      "%s %s" % (p.stderr, None if got is None else len(got)))

# ---- raw PCM -----------------------------------------------------------------------------------
rawname = os.path.join(WORK, "speech.pcm")
sox(sources[(11025, 16, 1)], "-t", "raw", rawname)
rawbytes = open(rawname, "rb").read()
for skip in [0, 1000, 5]:
    data = rawbytes[skip:]
    want = model.convert(model.to_values(data, 16, 1), 11025, 22050, 8, 1)
    p, got = dump(rawname, 22050, 8, 1, raw=11025 * 8 + 2, skip=skip)
    check("raw skip %d" % skip, p.returncode == 0 and got == want,
          p.stderr + " %s/%d" % (None if got is None else len(got), len(want)))

# ---- refusals ---------------------------------------------------------------------------------
for label, args in [("24-bit", ["-b", 24, "-c", 1]), ("six channels", ["-b", 16, "-c", 6]),
                    ("float", ["-e", "floating-point", "-b", 32, "-c", 1])]:
    bad = os.path.join(WORK, "bad.wav")
    sox("-n", "-r", 8000, *args, "-t", "wavpcm", bad, "synth", 0.1, "sine", 300)
    p, got = dump(bad)
    check("refused " + label, p.returncode == 1 and
          "report: Error opening the audio input file." in p.stderr, p.stdout + p.stderr)
p, got = dump(os.path.join(WORK, "missing.wav"))
check("a missing file", p.returncode == 1 and "Error opening the audio input file." in p.stderr)

# ---- the two tracks of a movie against zivodump ---------------------------------------------
frames = 40
with open(os.path.join(WORK, "frames.bgra"), "wb") as f:
    f.write(bytes((i * 7 + j) & 0xFF for i in range(frames) for j in range(32 * 32 * 4)))
tone1 = os.path.join(WORK, "tone1.wav")
tone2 = os.path.join(WORK, "tone2.wav")
sox("-n", "-r", 22050, "-b", 16, "-c", 1, tone1, "synth", 1.6, "sine", 500, "vol", 0.5)
sox(speech, "-r", 32000, "-b", 16, "-c", 2, tone2, "trim", 0, 1.6)
movie = os.path.join(WORK, "two.ziv")
p = run("zivoencode", "--size", "32x32", "--rate", "25/1", "--key", 10, "--wav", path(tone1),
        "--wav", path(tone2), "--quality", 104, path(os.path.join(WORK, "frames.bgra")),
        path(movie))
check("zivoencode", p.returncode == 0, p.stderr)
for track in (0, 1):
    ref = os.path.join(WORK, "track%d.wav" % track)
    q = run("zivodump", "audio", path(movie), track, path(ref))
    check("zivodump track %d" % track, q.returncode == 0, q.stderr)
    if q.returncode != 0:
        continue
    rate, bits, ch, pcm = wav_pcm(ref)
    p, got = dump(movie, track=track, piece=3000)
    check("movie track %d" % track, p.returncode == 0 and got == pcm,
          p.stderr + " %s/%d bytes" % (None if got is None else len(got), len(pcm)))
    # Converted on the way, it matches the model over the same decoded sound.
    want = model.convert(model.to_values(pcm, bits, ch), rate, 11025, 8, 1)
    p, got = dump(movie, 11025, 8, 1, track=track)
    check("movie track %d converted" % track, p.returncode == 0 and got == want)
p, got = dump(movie, track=2)
check("a movie track that is not there", p.returncode == 1 and
      "report: No sound found in the Zivo file." in p.stderr, p.stderr)

# ---- a movie inside a self-playing program (the Windows loader reads its string table) ----------
player = os.path.join(BIN, "zivoplay.exe")
if WINE:
    image = bytearray(open(player, "rb").read())
    pad = "~".encode("utf-16-le") * 512
    at = image.find(pad)
    check("the player's string resource", at >= 0)
    text = (":%d /Q" % len(image)).encode("utf-16-le")
    image[at:at + len(text)] = text
    program = os.path.join(WORK, "selfplay.exe")
    with open(program, "wb") as f:
        f.write(image + open(movie, "rb").read())
    want = wav_pcm(os.path.join(WORK, "track1.wav"))[3]
    p, got = dump(program, track=1)
    check("a movie track inside a self-playing program", p.returncode == 0 and got == want,
          p.stdout + p.stderr + " %s/%d bytes" % (None if got is None else len(got), len(want)))
    p, got = dump(player)  # a plain player holds no movie
    check("a plain player", p.returncode == 1, p.stdout + p.stderr)

# ---- the sound of an AVI file (through the Windows video library in the Win32 build) ------------
avi = os.path.join(WORK, "gst.avi")
gst = ["gst-launch-1.0", "-q", "avimux", "name=m", "!", "filesink", "location=" + avi,
       "videotestsrc", "num-buffers=20", "!", "video/x-raw,format=BGR,width=32,height=24,framerate=10/1",
       "!", "m.", "audiotestsrc", "wave=sine", "freq=600", "num-buffers=20", "samplesperbuffer=2205",
       "!", "audio/x-raw,format=S16LE,rate=22050,channels=2,layout=interleaved", "!", "m."]
subprocess.run(gst, check=True)
ref = os.path.join(WORK, "gst.wav")
subprocess.run(["gst-launch-1.0", "-q", "audiotestsrc", "wave=sine", "freq=600", "num-buffers=20",
                "samplesperbuffer=2205", "!",
                "audio/x-raw,format=S16LE,rate=22050,channels=2,layout=interleaved", "!", "wavenc",
                "!", "filesink", "location=" + ref], check=True)
rate, bits, ch, pcm = wav_pcm(ref)
p, got = dump(avi)
if WINE:
    check("AVI sound", p.returncode == 0 and got == pcm and "kind=3 name=AVI" in p.stdout,
          p.stdout + p.stderr + " %s/%d bytes" % (None if got is None else len(got), len(pcm)))
    # Frames of the AVI's video (10 a second): frames 3 to 12 are 200 ms to 1200 ms.
    fb = 4
    skip, count = model.range_bytes(len(pcm), fb, rate, 200, 1200)
    p, got = dump(avi, start=-3, end=-12)
    check("AVI range in frames", p.returncode == 0 and got == pcm[skip:skip + count],
          p.stderr + " %s bytes" % (None if got is None else len(got)))
else:
    check("no AVI without the Windows video library", p.returncode == 1 and
          "Error opening the audio input file." in p.stderr, p.stdout + p.stderr)

# ---- seeking into a movie equals decoding it in order -------------------------------------------
frames = 95
with open(os.path.join(WORK, "pan.bgra"), "wb") as f:
    for i in range(frames):
        f.write(bytes(((x + 3 * i) * 5 ^ (y * 9 + i)) & 0xFF for y in range(48) for x in range(64)
                      for _ in range(4)))
seekmovie = os.path.join(WORK, "seek.ziv")
p = run("zivoencode", "--size", "64x48", "--rate", "30/1", "--key", 30, "--wav", path(tone1),
        path(os.path.join(WORK, "pan.bgra")), path(seekmovie))
check("zivoencode (seek movie)", p.returncode == 0, p.stderr)
for m in (seekmovie, movie):
    p = run("seek_check", path(m))
    check("seeking in " + os.path.basename(m), p.returncode == 0, p.stdout + p.stderr)

# ---- lists and numbered sequences -----------------------------------------------------------
def entry_pcm(name, rate, bits, ch, start=0, end=0):
    """An entry as the list delivers it: its range, then converted to the list's format."""
    srate, sbits, sch, pcm = wav_pcm(name)
    fb = sbits * sch // 8
    skip, count = model.range_bytes(len(pcm) // fb * fb, fb, srate, start, end)
    return model.convert(model.to_values(pcm[skip:skip + count], sbits, sch), srate, rate, bits, ch)


def entry_bytes(name, rate, bits, ch, start=0, end=0):
    """What the list counts for an entry: its source bytes at the output's rate and frame size.
    The list ends there, though a down-sampled entry can make one frame more."""
    srate, sbits, sch, pcm = wav_pcm(name)
    fb = sbits * sch // 8
    count = model.range_bytes(len(pcm) // fb * fb, fb, srate, start, end)[1]
    n = count * rate * bits * ch // 8 // (fb * srate)
    return n - n % (bits * ch // 8)


def write_list(name, lines):
    with open(name, "w") as f:
        f.write("\n".join(lines) + "\n")
    return name


a, b = sources[(11025, 16, 1)], sources[(44100, 16, 2)]
lst = write_list(os.path.join(WORK, "two.lst"), ["# speech, then music", "", path(a),
                                                 "  " + path(b) + "  "])
p, got = dump(lst, piece=1001)
want = entry_pcm(a, 11025, 16, 1) + entry_pcm(b, 11025, 16, 1)
want = want[:entry_bytes(a, 11025, 16, 1) + entry_bytes(b, 11025, 16, 1)]
check("a list in the first entry's format", p.returncode == 0 and got == want,
      p.stderr + " %s bytes, model %d" % (None if got is None else len(got), len(want)))
lst = write_list(os.path.join(WORK, "switches.lst"), [
    path(b) + " /s250 /e1000 /l2", path(os.path.join(WORK, "missing.wav")) + " /l2000000000", path(a) + " /e400",
    path(os.path.join(WORK, "switches.lst"))])  # a list naming itself: passed over
p, got = dump(lst, 22050, 8, 2, piece=4096)
want = 2 * entry_pcm(b, 22050, 8, 2, 250, 1000) + entry_pcm(a, 22050, 8, 2, 0, 400)
# (a missing entry repeated two billion times is passed over at once)
check("/s /e /l, a missing entry and the list itself", p.returncode == 0 and got == want,
      p.stderr + " %s bytes, model %d" % (None if got is None else len(got), len(want)))
c = sources[(22050, 8, 2)]
lst = write_list(os.path.join(WORK, "range.lst"), [path(c), path(c)])
whole = entry_pcm(c, 22050, 8, 2) * 2
for start, end in [(1800, 0), (1800, 2500), (200, 700), (4000, 0)]:
    skip, count = model.range_bytes(len(whole), 2, 22050, start, end)
    p, got = dump(lst, 0, 0, 0, start, end)
    check("a list's range %d %d" % (start, end), p.returncode == 0 and
          got == whole[skip:skip + count],
          p.stderr + " %s bytes, model %d" % (None if got is None else len(got), count))
lst = write_list(os.path.join(WORK, "empty.lst"), ["# nothing", "", path(os.path.join(WORK, "x.wav"))])
p, got = dump(lst)
check("a list of nothing", p.returncode == 1 and "No files in the list file." in p.stderr, p.stderr)
p, got = dump(os.path.join(WORK, "nolist.lst"))
check("a list file that is not there", p.returncode == 1 and "report:" not in p.stderr, p.stderr)
# A sequence of WAVs: seq01.wav to seq03.wav, one tone each.
seq = []
for i, freq in enumerate((300, 500, 700), 1):
    n = os.path.join(WORK, "seq%02d.wav" % i)
    sox("-n", "-r", 16000, "-b", 16, "-c", 1, n, "synth", 0.3 + 0.1 * i, "sine", freq, "vol", 0.4)
    seq.append(n)
pattern = os.path.join(WORK, "seq??.wav")
for text, members, rate in [("*1-3", seq, 16000), ("*2", seq[1:2], 8000), ("*2-3", seq[1:], 22050)]:
    p, got = dump(pattern + text, rate, 16, 2, piece=999)
    want = b"".join(entry_pcm(m, rate, 16, 2) for m in members)
    check("the sequence " + text, p.returncode == 0 and got == want,
          p.stderr + " %s bytes, model %d" % (None if got is None else len(got), len(want)))
lst = write_list(os.path.join(WORK, "seq.lst"), [path(pattern) + "*2-3", path(a)])
p, got = dump(lst, 16000, 16, 1)
want = b"".join(entry_pcm(m, 16000, 16, 1) for m in seq[1:] + [a])
check("a sequence inside a list", p.returncode == 0 and got == want,
      p.stderr + " %s bytes, model %d" % (None if got is None else len(got), len(want)))

# ---- QuickTime sound ---------------------------------------------------------------------------
def gst(*args):
    subprocess.run(["gst-launch-1.0", "-q"] + [str(x) for x in args], check=True)


qtone = os.path.join(WORK, "qtone.wav")
sox("-n", "-r", 22050, "-c", 2, "-b", 16, qtone, "synth", 1.5, "sine", 440, "sine", 660, "gain", -3)
qmov, qpcm = os.path.join(WORK, "qtone.mov"), os.path.join(WORK, "qtone.pcm")
gst("filesrc", "location=" + qtone, "!", "wavparse", "!", "audioconvert", "!",
    "audio/x-raw,format=S16BE", "!", "tee", "name=t", "t.", "!", "queue", "!", "qtmux", "!",
    "filesink", "location=" + qmov, "t.", "!", "queue", "!", "filesink", "location=" + qpcm)
be = open(qpcm, "rb").read()
le = bytes(be[i ^ 1] for i in range(len(be) // 2 * 2))  # what went in, little-endian
for start, end, rate, bits, ch in [(0, 0, 0, 0, 0), (250, 1000, 0, 0, 0), (300, 0, 11025, 8, 1),
                                   (0, 700, 44100, 16, 2)]:
    skip, count = model.range_bytes(len(le), 4, 22050, start, end)
    want = model.convert(model.to_values(le[skip:skip + count], 16, 2), 22050, rate or 22050,
                         bits or 16, ch or 2)
    p, got = dump(qmov, rate, bits, ch, start, end)
    check("QuickTime %d %d at %d/%d/%d" % (start, end, rate, bits, ch),
          p.returncode == 0 and got == want,
          p.stderr + " %s bytes, model %d" % (None if got is None else len(got), len(want)))
# A bare name with no WAV, Kestrix, movie or AVI beside it: ".mov" is the last extension tried.
shutil.copyfile(qmov, os.path.join(WORK, "qtonly.mov"))
p, got = dump(os.path.join(WORK, "qtonly"))
check("QuickTime found by its extension", p.returncode == 0 and got == le, p.stderr)
lst = write_list(os.path.join(WORK, "qt.lst"), [path(qmov) + " /s500", path(a)])
p, got = dump(lst)
skip, count = model.range_bytes(len(le), 4, 22050, 500, 0)
want = le[skip:] + entry_pcm(a, 22050, 16, 2)
check("QuickTime in a list", p.returncode == 0 and got == want,
      p.stderr + " %s bytes, model %d" % (None if got is None else len(got), len(want)))


if failures:
    print("\n".join("FAIL: " + f for f in failures))
    sys.exit(1)
print("all sound input checks passed")
