"""An independent writer of Zivo movies for the decoder's tests, written in Python from the file
and bitstream layouts alone (no code of ours is shared with it). It writes planes of raw, fill,
pattern, skip and intra blocks with the simplest codings the format allows: every code table is
table 0, portions list their values one by one and close at the first row end with 512 or more
values, as every writer of the format must.
"""
import struct

BLOCK_TYPES, SUB_BLOCK_TYPES, COLOURS, PATTERNS, X_OFFSETS, Y_OFFSETS, INTRA_DC, INTER_DC, RUNS = range(9)
VALUES_PER_BLOCK = [1, 0, 64, 8, 1, 1, 1, 1, 48]

COEFFICIENT_ORDER = [
    0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15,
    20, 21, 28, 29, 22, 23, 30, 31, 16, 17, 24, 25, 32, 33, 40, 41,
    34, 35, 42, 43, 48, 49, 56, 57, 50, 51, 58, 59, 18, 19, 26, 27,
    36, 37, 44, 45, 38, 39, 46, 47, 52, 53, 60, 61, 54, 55, 62, 63]


class Bits:
    """Bits appended least significant first into 32-bit little-endian words."""

    def __init__(self):
        self.bits = []

    def put(self, value, n):
        for i in range(n):
            self.bits.append((value >> i) & 1)

    def words(self):
        bits = self.bits + [0] * (-len(self.bits) % 32)
        out = bytearray()
        for w in range(0, len(bits), 32):
            out += struct.pack('<I', sum(b << i for i, b in enumerate(bits[w:w + 32])))
        return bytes(out)


def count_bits(bundle, width):
    per_row = width // 16 if bundle == SUB_BLOCK_TYPES else VALUES_PER_BLOCK[bundle] * (width // 8)
    return min((per_row + 511).bit_length(), 15)


def old_colour_code(value):
    """The code byte that the older Colours coding of revisions f to h turns into value."""
    s = value - 128
    assert -127 <= s <= 127, 'the older coding has no code for 0'
    return s if s >= 0 else 128 | -s


def put_portion(bits, bundle, values, old_colours):
    if bundle in (INTRA_DC, INTER_DC):
        if bundle == INTRA_DC:
            bits.put(values[0], 11)
        else:
            bits.put(abs(values[0]), 10)
            if values[0]:
                bits.put(values[0] < 0, 1)
        for g in range(1, len(values), 8):
            bits.put(15, 4)
            for i in range(g, min(g + 8, len(values))):
                d = values[i] - values[i - 1]
                bits.put(abs(d), 15)
                if d:
                    bits.put(d < 0, 1)
        return
    if bundle == PATTERNS:
        for v in values:
            bits.put(v & 15, 4)
            bits.put(v >> 4, 4)
        return
    bits.put(0, 1)  # no fill
    for v in values:
        if bundle == COLOURS:
            code = old_colour_code(v) if old_colours else v
            bits.put(code >> 4, 4)  # context tables are table 0 too
            bits.put(code & 15, 4)
        elif bundle in (X_OFFSETS, Y_OFFSETS):
            bits.put(abs(v), 4)
            if v:
                bits.put(v < 0, 1)
        else:
            bits.put(v, 4)


def put_coefficients(bits, block):
    """Entries 1 to 63 of a coefficient block (row-major) in the bit-plane code."""
    mag = [abs(block[COEFFICIENT_ORDER[k]]) for k in range(64)]
    mag[0] = 0
    top = [m.bit_length() - 1 for m in mag]
    planes = max(top[1:]) + 1
    bits.put(planes, 4)
    if planes == 0:
        return
    span = {0: 20, 1: 16, 2: 4, 3: 1}  # pair group, sixteen, quad, single
    front = []
    lst = [(4, 0), (24, 0), (44, 0), (1, 3), (2, 3), (3, 3)]

    def value(k, p):
        bits.put(mag[k] - (1 << p), p)
        bits.put(block[COEFFICIENT_ORDER[k]] < 0, 1)

    def quad(first, p):
        for k in range(first, first + 4):
            if top[k] == p:
                bits.put(0, 1)
                value(k, p)
            else:
                bits.put(1, 1)
                front.append((k, 3))

    for p in range(planes - 1, -1, -1):
        i = 0
        while i < len(lst):
            entry = lst[i]
            while entry is not None:
                first, kind = entry
                found = max(top[first:first + span[kind]]) == p
                bits.put(found, 1)
                if not found:
                    break
                if kind == 3:
                    value(first, p)
                    entry = None
                elif kind == 2:
                    quad(first, p)
                    entry = None
                elif kind == 1:
                    entry = (first, 2)
                    lst += [(first + 4, 2), (first + 8, 2), (first + 12, 2)]
                else:
                    quad(first, p)
                    entry = (first + 4, 1)
            lst[i] = entry
            i += 1
        # Entries put in front come first from the next pass on, the last one put first.
        lst = list(reversed(front)) + [e for e in lst if e is not None]
        front = []


class Plane:
    """A plane put block by block, row by row: each block hands values to bundles and may write
    bits of its own."""

    def __init__(self, width, height, old_colours=False):
        self.width, self.height, self.old = width, height, old_colours
        self.rows = []  # per row: (values per bundle, block bits)

    def row(self):
        self.rows.append(([[] for _ in range(9)], Bits()))

    def values(self, bundle, *vs):
        self.rows[-1][0][bundle].extend(vs)

    def block_bits(self):
        return self.rows[-1][1]

    def raw(self, pixels):
        self.values(BLOCK_TYPES, 9)
        self.values(COLOURS, *pixels)

    def fill(self, v):
        self.values(BLOCK_TYPES, 6)
        self.values(COLOURS, v)

    def pattern(self, clear, set_, rows):
        self.values(BLOCK_TYPES, 8)
        self.values(COLOURS, clear, set_)
        self.values(PATTERNS, *rows)

    def skip(self):
        self.values(BLOCK_TYPES, 0)

    def intra(self, block, q):
        self.values(BLOCK_TYPES, 5)
        self.values(INTRA_DC, block[0])
        put_coefficients(self.block_bits(), block)
        self.block_bits().put(q, 4)

    def bitstream(self):
        assert len(self.rows) == self.height // 8
        out = Bits()
        for _ in range(23):
            out.put(0, 4)  # every code table is table 0
        # Portions: the values of whole rows, closed at the first row end with 512 or more.
        portions = []
        for b in range(9):
            ps, cur = [], []
            for values, _ in self.rows:
                cur += values[b]
                if len(cur) >= 512:
                    ps.append(cur)
                    cur = []
            if cur:
                ps.append(cur)
            portions.append(ps)
        left = [0] * 9  # values of the portion in use not yet taken
        nxt = [0] * 9
        done = [False] * 9
        for values, block in self.rows:
            for b in range(9):
                if done[b] or left[b]:
                    continue
                if nxt[b] == len(portions[b]):
                    out.put(0, count_bits(b, self.width))
                    done[b] = True
                    continue
                p = portions[b][nxt[b]]
                nxt[b] += 1
                out.put(len(p), count_bits(b, self.width))
                put_portion(out, b, p, self.old)
                left[b] = len(p)
            for b in range(9):
                left[b] -= len(values[b])
            out.bits += block.bits
        return out.words()


def video_part(revision, y, cr=None, cb=None, alpha=None):
    out = b''
    if alpha is not None:
        out += struct.pack('<I', len(alpha) + 4) + alpha
    if revision == 'i':
        out += struct.pack('<I', len(y) + 4)
    out += y
    if cr is not None:
        out += cr + cb
    return out


def movie(revision, width, height, rate, packets, keyframes=None, file_flags=0, tracks=(),
          declared=None):
    """packets: the frame packets; tracks: (largest decoded size, format, id) per track."""
    n = len(packets)
    declared = max(declared or n, n)
    keyframes = keyframes or [True] * n
    t = len(tracks)
    index_at = 44 + 12 * t
    offset = index_at + 4 * (declared + 1)
    index = []
    for p, key in zip(packets, keyframes):
        index.append(offset | (1 if key else 0))
        offset += len(p)
    index.append(offset)
    index += [0] * (declared + 1 - len(index))
    largest = max(len(p) for p in packets) if packets else 0
    head = b'ZIV' + revision.encode()
    head += struct.pack('<10I', offset - 8, n, largest, declared, width, height, rate[0], rate[1],
                        file_flags, t)
    tables = b''.join(struct.pack('<I', tr[0]) for tr in tracks)
    tables += b''.join(struct.pack('<I', tr[1]) for tr in tracks)
    tables += b''.join(struct.pack('<I', tr[2]) for tr in tracks)
    return head + tables + struct.pack('<%dI' % len(index), *index) + b''.join(packets)
