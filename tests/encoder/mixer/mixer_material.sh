#!/usr/bin/env bash
# mixer_material.sh DIR: sound for the mixer's tests, made by sox and espeak-ng: the two tracks of
# the input movies (1.2 s, 30 frames at 25 a second) and two longer sounds that replace or join
# them (2 s, more than any mixed movie asks for).
set -euo pipefail
export SOX_OPTS="-V1 -D -R"
dir=$1
mkdir -p "$dir"
speech="$dir/speech_source.wav"
espeak-ng -s 160 -w "$speech" "The mixer keeps the pictures and changes the sound." >/dev/null
fmt() { echo -r "$1" -c "$2" -b 16 -e signed-integer; }
sox -n $(fmt 22050 1) "$dir/tone_22050_1.wav" synth 1.2 sine 440 sine 1250 remix - vol 0.5
sox "$speech" $(fmt 11025 1) "$dir/speech_11025_1.wav" rate -h 11025 trim 0.05 1.2 pad 0 1.2 trim 0 1.2
sox -n $(fmt 22050 1) "$dir/chirp_22050_1.wav" synth 2 sine 200:4000 vol 0.6
sox "$speech" $(fmt 44100 2) "$dir/speech_44100_2.wav" rate -h 44100 trim 0.05 2 pad 0 2 trim 0 2
rm -f "$speech"
