#!/usr/bin/env bash
# wine_sound_test.sh BIN WORK: a movie with a 3 s tone of 1000 Hz (made by sox, coded by our
# encoder) plays under Wine through waveOut and through DirectSound into the ALSA capture; the
# capture must hold the tone whole: its frequency, its length, no gap of 20 ms, no sound skip.
# With no audio device the same movie plays silent by the frame clock and ends normally.
#
# The capture device is not clocked: it plays sound about four times as fast as real time. The
# driver therefore runs the decoder's clock four times as fast (/X4), so that the movie and the
# device keep one pace; what is checked is the content, not the wall-clock timing.
set -u
here="$(cd "$(dirname "$0")" && pwd)"
harness="$here/../../harness"
bin=$1 work=$2
rm -rf "$work" && mkdir -p "$work"
failed=0
fail() { echo "FAIL: $*"; failed=1; }
winpath() { echo "Z:${1//\//\\}"; }
# key=value lines of a summary; the value of one key.
value() { sed -n "s/^$2=//p" "$1" | tr -d '\r'; }

SOX_OPTS="-V1 -D -R" sox -n -r 22050 -c 1 -b 16 -e signed-integer "$work/tone.wav" synth 3 sine 1000 vol 0.4
"$harness/wine-run" "$bin/make_runtime_movie.exe" "$(winpath "$work/tone.wav")" \
  "$(winpath "$work/tone.ziv")" 25 1 || { echo "FAIL: no movie"; exit 1; }

for backend in waveout directsound; do
  switch=""
  [ "$backend" = waveout ] && switch="/Z"
  home="$work/home-$backend" capture="$work/capture-$backend.wav" summary="$work/$backend.txt"
  "$harness/capture-home" "$home" "$capture"
  HOME="$home" "$harness/wine-run" "$bin/play_driver.exe" $switch /X4 "$(winpath "$work/tone.ziv")" \
    >"$summary" 2>"$work/$backend.err" || fail "$backend: the driver failed"
  echo "== $backend"; cat "$summary"
  [ "$(value "$summary" tracks)" = 1 ] || fail "$backend: the track did not open"
  [ "$(value "$summary" frames_decoded)" = 75 ] || fail "$backend: not every frame was decoded"
  [ "$(value "$summary" sound_skips)" = 0 ] || fail "$backend: sound skips"
  /usr/bin/python3 "$here/capture_check.py" "$capture" 1000 3.0 || fail "$backend: the captured sound"
done

# No audio device: a default ALSA device that cannot be opened.
home="$work/home-none"
mkdir -p "$home"
printf 'pcm.!default { type hw card 77 }\nctl.!default { type hw card 77 }\n' >"$home/.asoundrc"
for switch in /Z ""; do
  summary="$work/none$switch.txt"
  summary="${summary//\//_}"
  start=$(date +%s%N)
  HOME="$home" "$harness/wine-run" "$bin/play_driver.exe" $switch "$(winpath "$work/tone.ziv")" \
    >"$summary" 2>/dev/null || fail "no device $switch: the driver failed"
  ms=$(( ($(date +%s%N) - start) / 1000000 ))
  echo "== no device $switch (${ms} ms)"; cat "$summary"
  [ "$(value "$summary" tracks)" = 0 ] || fail "no device $switch: a track opened"
  [ "$(value "$summary" frames_decoded)" = 75 ] || fail "no device $switch: not every frame was decoded"
  played=$(value "$summary" playback_time)
  # 75 frames at 25 a second by the frame clock: 3 s, and the driver's 1.5 s at the end.
  [ -n "$played" ] && [ "$played" -ge 4300 ] && [ "$played" -le 5500 ] ||
    fail "no device $switch: played for $played ms, not by the frame clock"
done
exit $failed
