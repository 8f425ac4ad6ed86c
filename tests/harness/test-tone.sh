#!/usr/bin/env bash
# The waveOut tone plays under Wine into the ALSA capture and is found there.
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
bin=$1 work=$2
rm -rf "$work" && mkdir -p "$work"
"$here/capture-home" "$work/home" "$work/capture.wav"
HOME="$work/home" "$here/wine-run" "$bin/wave_tone.exe" 1000 22050 1000
/usr/bin/python3 "$here/find-tone.py" "$work/capture.wav" 1000 0.95
