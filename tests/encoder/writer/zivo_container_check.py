#!/usr/bin/env python3
"""An independent checker of Zivo movie containers, written from the file layout alone (it shares
no code with the writer or the decoder): the 44-byte header, the three track tables, the frame
index and every frame packet's sound packets and length words.

zivo_container_check.py [--partial] FILE...
  --partial  the files are copies of a movie still being written: the file may hold more than
             its header says, and the index entry after the last frame may already carry the
             next frame's keyframe bit.
Prints one line per file; the exit status is 1 when any file breaks a rule.
"""
import math
import struct
import sys

MAGICS = {b'ZIVf', b'ZIVg', b'ZIVh', b'ZIVi'}
GREY = 0x20000
ALPHA = 0x100000
SCALE_BITS = 0x70000000


def words(data, at, n):
    return list(struct.unpack_from('<%dI' % n, data, at))


def check(data, partial=False):
    """Returns (problems, summary) for the bytes of one file."""
    problems = []

    def fail(text):
        problems.append(text)

    if len(data) < 44:
        return ['shorter than a header'], {}
    magic = data[:4]
    (_, size_less8, frames, largest, n, width, height, num, den, flags, tracks) = words(data, 0, 11)
    summary = dict(revision=magic[3:].decode('latin-1'), frames=frames, declared=n, width=width,
                   height=height, rate=(num, den), flags=flags, tracks=tracks)
    if magic not in MAGICS:
        fail('magic %r' % magic)
        return problems, summary
    if partial:
        if size_less8 + 8 > len(data):
            fail('header size %d beyond the file (%d)' % (size_less8 + 8, len(data)))
    elif size_less8 + 8 != len(data):
        fail('header size %d, file %d' % (size_less8 + 8, len(data)))
    if frames == 0:
        fail('no frames')
    if frames > n:
        fail('frames %d above the index count %d' % (frames, n))
        return problems, summary
    if width == 0 or height == 0:
        fail('picture %dx%d' % (width, height))
    if den == 0 or (num == 0 and tracks):
        fail('frame rate %d/%d' % (num, den))
    elif math.gcd(num, den) != 1:
        fail('frame rate %d/%d not reduced' % (num, den))
    if flags & ~(SCALE_BITS | GREY | ALPHA):
        fail('flags 0x%08x use bits readers ignore' % flags)
    tables_end = 44 + 12 * tracks + 4 * (n + 1)
    if tables_end > len(data):
        fail('tables and index run past the file')
        return problems, summary

    largest_decoded = words(data, 44, tracks)
    formats = words(data, 44 + 4 * tracks, tracks)
    ids = words(data, 44 + 8 * tracks, tracks)
    summary['ids'] = ids
    summary['formats'] = formats
    for t, f in enumerate(formats):
        if f & 0x0FFF0000:
            fail('track %d format 0x%08x has bits 16-27 set' % (t, f))
        if (f & 0xFFFF) == 0:
            fail('track %d has rate 0' % t)
        if not f & 0x90000000:
            fail('track %d is of neither coding' % t)

    index = words(data, 44 + 12 * tracks, n + 1)
    summary['keyframes'] = [k + 1 for k in range(frames) if index[k] & 1]
    if index[0] & ~1 != tables_end:
        fail('the first frame starts at %d, not behind the index (%d)' % (index[0] & ~1, tables_end))
    if not partial and index[frames] & 1:
        fail('the end entry carries a keyframe bit')
    for e in range(frames + 1, n + 1):
        if index[e]:
            fail('index entry %d after the last frame is %d' % (e, index[e]))
            break
    if (index[frames] & ~1) > len(data):
        fail('the last frame ends past the file')
        return problems, summary

    decoded_totals = [0] * tracks
    largest_seen = 0
    for k in range(frames):
        start, end = index[k] & ~1, index[k + 1] & ~1
        where = 'frame %d' % (k + 1)
        if start % 4:
            fail('%s starts at %d, not a multiple of 4' % (where, start))
        if end <= start:
            fail('%s: index entries do not rise' % where)
            break
        largest_seen = max(largest_seen, end - start)
        at = start
        ok = True
        for t in range(tracks):
            if at + 4 > end:
                fail('%s: sound packet %d runs past the frame' % (where, t))
                ok = False
                break
            (length,) = words(data, at, 1)
            if length:
                if length < 4 or (length - 4) % 4 or at + 4 + length > end:
                    fail('%s: sound packet %d has length %d' % (where, t, length))
                    ok = False
                    break
                (decoded,) = words(data, at + 4, 1)
                if decoded > largest_decoded[t]:
                    fail('%s: track %d decodes to %d, above its table entry %d'
                         % (where, t, decoded, largest_decoded[t]))
                decoded_totals[t] += decoded
            at += 4 + length
        if not ok:
            continue
        if flags & ALPHA:
            if at + 4 > end:
                fail('%s: no alpha length word' % where)
                continue
            (a,) = words(data, at, 1)
            if a < 4 or (a - 4) % 4 or at + a > end:
                fail('%s: alpha length %d' % (where, a))
                continue
            at += a
        if magic == b'ZIVi':
            if at + 4 > end:
                fail('%s: no Y length word' % where)
                continue
            (y,) = words(data, at, 1)
            if y < 4 or (y - 4) % 4 or at + y > end:
                fail('%s: Y length %d' % (where, y))
                continue
            at += y
            rest = end - at
            if flags & GREY and rest:
                fail('%s: %d bytes behind the Y plane of a grey movie' % (where, rest))
            if not flags & GREY and (rest <= 0 or rest % 4):
                fail('%s: %d bytes of chroma planes' % (where, rest))
    if largest < largest_seen:
        fail('largest frame %d below a frame of %d bytes' % (largest, largest_seen))
    summary['decoded'] = decoded_totals
    return problems, summary


def main(argv):
    partial = '--partial' in argv
    names = [a for a in argv if a != '--partial']
    bad = 0
    for name in names:
        with open(name, 'rb') as f:
            data = f.read()
        problems, summary = check(data, partial)
        if problems:
            bad += 1
            print('%s: %s' % (name, '; '.join(problems[:8])))
        else:
            print('%s: ok, %d frames, %d tracks' % (name, summary['frames'], summary['tracks']))
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
