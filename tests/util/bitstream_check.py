"""Independent reading and writing of the buffered file's bit stream (least significant first).

  bitstream_check.py check BIN PAIRS RESULT
      BIN holds the (value, n) pairs of PAIRS ("n value" per line) written one after the other,
      bit 0 of each value first, then zero bits up to a byte boundary. RESULT gets "ok" or the
      first difference.
  bitstream_check.py make SEED COUNT BIN PAIRS RESULT
      Writes COUNT random pairs that way into BIN and lists them in PAIRS; RESULT gets "ok".
RESULT appears only when everything else is written.
"""
import os
import random
import sys


def finish(path, text):
    with open(path + ".part", "w") as f:
        f.write(text + "\n")
    os.replace(path + ".part", path)


def check(bin_path, pairs_path, result):
    data = open(bin_path, "rb").read()
    stream = int.from_bytes(data, "little")
    pos = 0
    with open(pairs_path) as f:
        for i, line in enumerate(f):
            n, value = (int(x) for x in line.split())
            got = (stream >> pos) & ((1 << n) - 1)
            if got != value:
                return finish(result, "pair %d (n=%d): file has %d, expected %d" % (i, n, got, value))
            pos += n
    if len(data) != (pos + 7) // 8:
        return finish(result, "file has %d bytes for %d bits" % (len(data), pos))
    if stream >> pos:
        return finish(result, "nonzero bits after the last pair")
    finish(result, "ok")


def make(seed, count, bin_path, pairs_path, result):
    rng = random.Random(seed)
    stream = 0
    pos = 0
    lines = []
    for _ in range(count):
        n = rng.randint(1, 32)
        value = rng.getrandbits(n)
        stream |= value << pos
        pos += n
        lines.append("%d %d\n" % (n, value))
    with open(bin_path, "wb") as f:
        f.write(stream.to_bytes((pos + 7) // 8, "little"))
    with open(pairs_path, "w") as f:
        f.writelines(lines)
    finish(result, "ok")


if sys.argv[1] == "check":
    check(*sys.argv[2:5])
else:
    make(int(sys.argv[2]), int(sys.argv[3]), *sys.argv[4:7])
