"""A model of the sound input's converter, written from its description alone: samples as signed
16-bit values, down-sampling by averaging, up-sampling by linear steps in 1/1024, channel and bit
conversion, and the start and end range. Integer arithmetic throughout, C division (toward zero)."""
import numpy as np


def cdiv(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


def to_values(raw, bits, channels):
    """Bytes of PCM into an (n, 2) array of signed 16-bit values (right = left for mono)."""
    fb = bits * channels // 8
    n = len(raw) // fb
    raw = raw[: n * fb]
    if bits == 16:
        v = np.frombuffer(raw, dtype="<i2").astype(np.int64)
    else:
        v = (np.frombuffer(raw, dtype=np.uint8).astype(np.int64) - 128) * 256
    v = v.reshape(n, channels)
    if channels == 1:
        v = np.concatenate([v, v], axis=1)
    return v


def range_bytes(source_bytes, fb, rate, start_ms, end_ms):
    """(skip, bytes) of the range within source_bytes."""
    if start_ms + end_ms == 0:
        return 0, source_bytes
    s = max(start_ms, 0)
    per_second = fb * rate
    skip = per_second * s // 1000 // fb * fb
    if skip >= source_bytes:
        return 0, source_bytes
    left = source_bytes - skip
    if end_ms >= s:
        left = min(left, per_second * (end_ms - s) // 1000 // fb * fb)
    return skip, left


def convert(values, src_rate, out_rate, out_bits, out_channels):
    """Everything SFileGet delivers for these source sample frames, as bytes."""
    x = [(int(a), int(b)) for a, b in values]
    n = len(x)
    st = {"pos": 0, "read": 0, "finished": n == 0}

    def rd():
        s = x[st["pos"]]
        st["pos"] += 1
        st["read"] += 1
        if st["pos"] == n:
            st["finished"] = True
        return s

    out = bytearray()
    made = 0
    nl = nr = il = ir = sl = sr = 0
    if src_rate < out_rate and not st["finished"]:
        nl, nr = rd()
        st["read"] -= 1
    while not st["finished"]:
        if src_rate == out_rate:
            l, r = rd()
        elif out_rate < src_rate:
            suml = sumr = count = 0
            while True:
                a, b = rd()
                suml += a
                sumr += b
                count += 1
                if st["finished"] or out_rate * st["read"] // src_rate > made:
                    break
            l, r = cdiv(suml, count), cdiv(sumr, count)
        else:
            target = out_rate * st["read"] // src_rate
            if made < target:
                il += sl
                ir += sr
                l, r = cdiv(il, 1024), cdiv(ir, 1024)
            else:
                l, r = nl, nr
                il, ir = l * 1024, r * 1024
                if st["pos"] < n:
                    a, b = rd()
                    target = out_rate * st["read"] // src_rate
                    span = target - made
                    sl = cdiv((a - l) * 1024, span) if span else 0
                    sr = cdiv((b - r) * 1024, span) if span else 0
                    nl, nr = a, b
                else:
                    st["finished"] = True
        if out_channels == 1:
            l = cdiv(l + r, 2)
            frame = [l]
        else:
            frame = [l, r]
        for v in frame:
            if out_bits == 16:
                out += int(v & 0xFFFF).to_bytes(2, "little")
            else:
                out.append((cdiv(v, 256) - 128) & 0xFF)
        made += 1
    return bytes(out)
