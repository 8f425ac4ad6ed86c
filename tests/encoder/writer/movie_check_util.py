"""What the whole-movie checks share: running zivodump (natively or through the Wine wrapper of
the Win32 build), reading the WAV files it writes and sox makes, and the SNR of decoded sound."""
import subprocess

import numpy as np


class Zivodump:
    def __init__(self, tool, wine=None):
        self.tool, self.wine = tool, wine

    def path(self, p):
        return 'Z:' + p.replace('/', '\\') if self.wine else p

    def __call__(self, *args):
        """Runs the tool; absolute paths among the arguments are given in the Win32 form there.
        Returns the exit status and the error text."""
        cmd = ([self.wine] if self.wine else []) + [self.tool]
        cmd += [self.path(a) if a.startswith('/') else a for a in args]
        r = subprocess.run(cmd, capture_output=True, timeout=300)
        return r.returncode, r.stderr.decode(errors='replace')


def wav_samples(name):
    """The rate and the samples (one row per sample, one column per channel) of a 16-bit WAV."""
    data = open(name, 'rb').read()
    at, channels, rate = 12, 1, 0
    while at + 8 <= len(data):
        tag, size = data[at:at + 4], int.from_bytes(data[at + 4:at + 8], 'little')
        body = data[at + 8:at + 8 + size]
        if tag == b'fmt ':
            channels = int.from_bytes(body[2:4], 'little')
            rate = int.from_bytes(body[4:8], 'little')
        elif tag == b'data':
            return rate, np.frombuffer(body, dtype='<i2').reshape(-1, channels).astype(np.float64)
        at += 8 + size + (size & 1)
    raise ValueError('no data in ' + name)


def snr(reference, decoded):
    noise = np.sum((reference - decoded) ** 2)
    return 10 * np.log10(np.sum(reference ** 2) / max(noise, 1e-9))
