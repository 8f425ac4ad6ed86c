#!/usr/bin/env python3
"""Decodes a flic with GStreamer's flxdec into raw RGBx frames, one after another.

usage: flxdec_frames.py FLIC OUT
flxdec wants its input in small buffers (a whole file in one buffer gives no frames). The result
is written under another name and renamed into place, so that a caller that cannot wait for this
process (a Windows program under Wine) sees it only when it is complete; a failed decode leaves
an empty result.
"""
import os
import subprocess
import sys

flic, out = sys.argv[1], sys.argv[2]
tmp = out + ".part"
cmd = ["gst-launch-1.0", "-q", "filesrc", "location=" + flic, "blocksize=256", "!", "flxdec",
       "!", "videoconvert", "!", "video/x-raw,format=RGBx", "!", "filesink", "location=" + tmp]
try:
    ok = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                        timeout=100).returncode == 0
except (OSError, subprocess.TimeoutExpired):
    ok = False
if not ok:
    open(tmp, "wb").close()
os.replace(tmp, out)
