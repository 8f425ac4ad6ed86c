#!/usr/bin/env bash
# qt_material.sh DIR: QuickTime movies made by GStreamer's qtmux from real material, each with
# what went into the muxer beside it and the pictures and sound that reading it must give
# (worked out by qt_expected.py with numpy). None of the movies is written by our code.
#   pan_rgb.mov    a pan over skimage's astronaut photograph, 150x100 'raw ' RGB (rows padded
#                  to 4 bytes by GStreamer), 12 frames at 15 a second
#   pan_uyvy.mov   the same pan at 160x120 as '2vuy' (UYVY made by GStreamer's videoconvert)
#   pan_uyvy_fast.mov, tone_twos_fast.mov  as pan_uyvy.mov and tone_twos.mov, header first
#   tone_twos.mov  a stereo sox tone, 16-bit big-endian ('twos'); tone_sowt.mov little-endian
#   tone_u8.mov    the tone as 8-bit unsigned ('raw '); tone_s8.mov as 8-bit signed ('sowt')
#   tone_s24.mov   the tone as 24-bit big-endian ('twos' version 1)
#   speech.mov     espeak-ng speech (mono 'twos') with the RGB pan as its picture
#   pan_v210.mov, pan_png.mov  the pan in codecs that are not read
#   still.jpg      a JPEG picture, for a 'jpeg' track of the test-side writer
set -euo pipefail
dir=$1
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$dir"
cd "$dir"
photo=/usr/lib/python3/dist-packages/skimage/data/astronaut.png
convert "$photo" -strip -depth 8 ppm:astronaut.ppm
convert "$photo" -strip -resize '64x48!' -quality 90 still.jpg  # for a 'jpeg' track
/usr/bin/python3 "$here/qt_expected.py" pan astronaut.ppm 150 100 12 pan_150x100.rgb
/usr/bin/python3 "$here/qt_expected.py" pan astronaut.ppm 160 120 12 pan_160x120.rgb

gst() { gst-launch-1.0 -q "$@"; }
rgbsrc() {  # width height file: the pan frames as GStreamer buffers (rows padded to 4 bytes)
  echo "filesrc location=$3.gst ! rawvideoparse format=rgb width=$1 height=$2 framerate=15/1"
}
gst $(rgbsrc 150 100 pan_150x100.rgb) ! qtmux ! filesink location=pan_rgb.mov
gst $(rgbsrc 160 120 pan_160x120.rgb) ! videoconvert ! video/x-raw,format=UYVY ! tee name=t \
  t. ! queue ! qtmux ! filesink location=pan_uyvy.mov \
  t. ! queue ! filesink location=pan_160x120.uyvy
# The same with the header first (as a streaming writer puts it), to be cut short by the tests.
gst $(rgbsrc 160 120 pan_160x120.rgb) ! videoconvert ! video/x-raw,format=UYVY \
  ! qtmux faststart=true ! filesink location=pan_uyvy_fast.mov
gst $(rgbsrc 160 120 pan_160x120.rgb) ! videoconvert ! video/x-raw,format=v210 \
  ! qtmux ! filesink location=pan_v210.mov
gst $(rgbsrc 160 120 pan_160x120.rgb) ! videoconvert ! pngenc ! qtmux ! filesink location=pan_png.mov

sox -n -r 22050 -c 2 -b 16 tone.wav synth 1.5 sine 440 sine 660:1200 gain -3
espeak-ng -w speech.wav "The movie reader reads this sentence back, sample for sample."
sound() {  # wav format movie raw
  gst filesrc location="$1" ! wavparse ! audioconvert ! "audio/x-raw,format=$2" ! tee name=t \
    t. ! queue ! qtmux ! filesink location="$3" \
    t. ! queue ! filesink location="$4"
}
sound tone.wav S16BE tone_twos.mov tone_twos.pcm
gst filesrc location=tone.wav ! wavparse ! audioconvert ! audio/x-raw,format=S16BE \
  ! qtmux faststart=true ! filesink location=tone_twos_fast.mov
sound tone.wav S16LE tone_sowt.mov tone_sowt.pcm
sound tone.wav U8 tone_u8.mov tone_u8.pcm
sound tone.wav S8 tone_s8.mov tone_s8.pcm
sound tone.wav S24BE tone_s24.mov tone_s24.pcm
# Speech with the 150x100 pan as its picture, in one movie.
gst filesrc location=speech.wav ! wavparse ! audioconvert ! audio/x-raw,format=S16BE \
  ! tee name=t t. ! queue ! mux. t. ! queue ! filesink location=speech_twos.pcm \
  $(rgbsrc 150 100 pan_150x100.rgb) ! queue ! mux. \
  qtmux name=mux ! filesink location=speech.mov

/usr/bin/python3 "$here/qt_expected.py" expect "$dir"
