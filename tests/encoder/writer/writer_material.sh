#!/usr/bin/env bash
# writer_material.sh DIR: sound for the whole encodes, made by sox and espeak-ng, each exactly
# 0.48 s long (12 frames at 25 a second): a tone pair, a sweep and speech at several rates.
set -euo pipefail
export SOX_OPTS="-V1 -D -R"
dir=$1
mkdir -p "$dir"
speech="$dir/speech_source.wav"
espeak-ng -s 170 -w "$speech" "Zivo writes sound and pictures." >/dev/null
fmt() { echo -r "$1" -c "$2" -b 16 -e signed-integer; }
sox -n $(fmt 22050 1) "$dir/tone_22050_1.wav" synth 0.48 sine 440 sine 1250 remix - vol 0.5
sox -n $(fmt 44100 2) "$dir/sweep_44100_2.wav" synth 0.48 sine 80:9000 vol 0.6
for spec in "44100 2" "11025 1" "8000 1"; do
  set -- $spec
  sox "$speech" $(fmt "$1" "$2") "$dir/speech_$1_$2.wav" rate -h "$1" trim 0.05 0.48 pad 0 0.48 trim 0 0.48
done
rm -f "$speech"
