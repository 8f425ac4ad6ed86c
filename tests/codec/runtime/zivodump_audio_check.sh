#!/usr/bin/env bash
# zivodump_audio_check.sh BIN WORK [WINE-RUN]: zivodump audio against sox: tones made by sox, coded
# into movies by our encoder, dumped as WAV and read back by sox and numpy (frequency, length, no
# gaps); a wrong track gives one line of error and no file.
set -u
here="$(cd "$(dirname "$0")" && pwd)"
bin=$1 work=$2 wine=${3:-}
exe=""
[ -n "$wine" ] && exe=".exe"
rm -rf "$work" && mkdir -p "$work"
failed=0
fail() { echo "FAIL: $*"; failed=1; }
path() { if [ -n "$wine" ]; then echo "Z:${1//\//\\}"; else echo "$1"; fi; }
run() { $wine "$bin/$1$exe" "${@:2}"; }
export SOX_OPTS="-V1 -D -R"

# rate channels variant frequency
for c in "22050 1 fft 1000" "11025 2 dct 440" "44100 1 dct 3000"; do
  set -- $c
  name="$work/tone-$1-$2-$3"
  sox -n -r "$1" -c "$2" -b 16 -e signed-integer "$name.wav" synth 2 sine "$4" vol 0.4
  run make_runtime_movie "$(path "$name.wav")" "$(path "$name.ziv")" 25 9 "$3" >/dev/null ||
    { fail "no movie for $c"; continue; }
  run zivodump audio "$(path "$name.ziv")" 0 "$(path "$name.out.wav")" || { fail "dump of $c"; continue; }
  [ "$(soxi -r "$name.out.wav")" = "$1" ] && [ "$(soxi -c "$name.out.wav")" = "$2" ] &&
    [ "$(soxi -b "$name.out.wav")" = 16 ] || fail "$c: format $(soxi "$name.out.wav" | tr '\n' ' ')"
  [ "$(soxi -s "$name.out.wav")" = "$(soxi -s "$name.wav")" ] || fail "$c: $(soxi -s "$name.out.wav") samples"
  /usr/bin/python3 "$here/capture_check.py" "$name.out.wav" "$4" 2.0 || fail "$c: the sound"
done
name="$work/tone-22050-1-fft"
err=$(run zivodump audio "$(path "$name.ziv")" 1 "$(path "$work/none.wav")" 2>&1 >/dev/null)
[ $? -ne 0 ] && [ "$(echo "$err" | grep -c .)" = 1 ] && [ ! -e "$work/none.wav" ] ||
  fail "a missing track: '$err'"
err=$(run zivodump audio "$(path "$name.ziv")" x "$(path "$work/none.wav")" 2>&1 >/dev/null)
[ $? -ne 0 ] && [ ! -e "$work/none.wav" ] || fail "a track that is no number: '$err'"
exit $failed
