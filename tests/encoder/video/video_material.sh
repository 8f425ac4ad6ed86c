#!/usr/bin/env bash
# video_material.sh DIR: the video encoder's test material, none of it made by us: photographs
# shipped with python3-skimage as binary PPM (by ImageMagick), and raw 32-bit frames (BGRA) of
# GStreamer's test source: a moving zone plate, the bouncing ball, snow and the colour bars, at
# 176x144 (NAME_176x144.bgra) and a few larger frames for the benchmark-sized clip.
set -euo pipefail
dir=$1
mkdir -p "$dir"
photos=/usr/lib/python3/dist-packages/skimage/data
for p in astronaut coffee chelsea; do
  convert "$photos/$p.png" -strip -depth 8 "ppm:$dir/$p.ppm"
done
raw() {  # pattern width height frames [properties]
  gst-launch-1.0 -q videotestsrc pattern="$1" num-buffers="$4" ${5:-} \
    ! "video/x-raw,format=BGRA,width=$2,height=$3" ! filesink location="$dir/$1_$2x$3.bgra"
}
raw zone-plate 176 144 12 "kx2=20 ky2=20 kt=2"
raw ball 176 144 12 "motion=sweep"
raw snow 176 144 6
raw smpte 176 144 4
