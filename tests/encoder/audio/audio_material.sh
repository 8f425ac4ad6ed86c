#!/usr/bin/env bash
# audio_material.sh DIR: the round-trip material, made by sox and espeak-ng: for each rate and
# channel count, a sine pair, a sweep, white and pink noise, silence, a full-scale square wave and
# speech, 1.5 s each, 16-bit WAV, named CLASS_RATE_CHANNELS.wav.
set -euo pipefail
export SOX_OPTS="-V1 -D -R"  # quiet, no dither (silence stays exact silence), repeatable noise
dir=$1
mkdir -p "$dir"
speech="$dir/speech_source.wav"
espeak-ng -s 150 -w "$speech" "The quick brown fox jumps over the lazy dog. Seven sailors sang softly." >/dev/null
for rate in 8000 11025 22050 44100; do
  top=$((rate * 2 / 5))
  for ch in 1 2; do
    out() { echo "$dir/$1_${rate}_${ch}.wav"; }
    fmt=(-r "$rate" -c "$ch" -b 16 -e signed-integer)
    if [ "$ch" = 1 ]; then
      sox -n "${fmt[@]}" "$(out sine)" synth 1.5 sine 440 sine 1250 remix - vol 0.5
    else
      sox -n "${fmt[@]}" "$(out sine)" synth 1.5 sine 440 sine 1250 vol 0.7
    fi
    sox -n "${fmt[@]}" "$(out sweep)" synth 1.5 sine 60:"$top" vol 0.7
    sox -n "${fmt[@]}" "$(out white)" synth 1.5 whitenoise vol 0.3
    sox -n "${fmt[@]}" "$(out pink)" synth 1.5 pinknoise vol 0.5
    sox -n "${fmt[@]}" "$(out silence)" trim 0 1.5
    sox -D -n "${fmt[@]}" "$(out square)" synth 1.5 square 300 gain -n 0
    sox "$speech" "${fmt[@]}" "$(out speech)" rate -h "$rate" trim 0 1.5
  done
done
rm -f "$speech"
