// make_runtime_movie IN.wav OUT.ziv [FPS [ID [dct|fft]]]: a movie of random pictures whose one
// sound track (with the given id, default 1) is the 16-bit WAV, coded by the audio encoder and
// packed as the movie writer packs it; as many frames as the sound lasts.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tests/codec/runtime/runtime_fixture.h"
#include "tests/encoder/audio/audio_wav.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    fputs("usage: make_runtime_movie IN.wav OUT.ziv [FPS [ID [dct|fft]]]\n", stderr);
    return 2;
  }
  WavSound wav;
  if (!ReadWav(argv[1], &wav) || wav.samples.empty()) {
    fprintf(stderr, "make_runtime_movie: cannot read %s as 16-bit PCM WAV\n", argv[1]);
    return 1;
  }
  RuntimeMovieSpec s;
  s.rateNumerator = argc > 3 ? (uint32_t)atoi(argv[3]) : 25;
  double seconds = (double)wav.samples.size() / wav.channels / wav.rate;
  s.frames = (uint32_t)(seconds * s.rateNumerator + 0.999);
  s.width = 64;
  s.height = 48;
  RuntimeTrack t;
  t.rate = wav.rate;
  t.channels = wav.channels;
  t.id = argc > 4 ? (uint32_t)atoi(argv[4]) : 1;
  t.dct = argc > 5 && strcmp(argv[5], "dct") == 0;
  t.pcm = wav.samples;
  s.tracks.push_back(t);
  RuntimeMovie m = MakeRuntimeMovie(s);
  FILE* f = fopen(argv[2], "wb");
  bool ok = f && fwrite(m.file.data(), 1, m.file.size(), f) == m.file.size();
  if (f && fclose(f) != 0) ok = false;
  if (!ok) {
    fprintf(stderr, "make_runtime_movie: cannot write %s\n", argv[2]);
    return 1;
  }
  printf("frames=%u rate=%u channels=%u seconds=%.3f\n", s.frames, wav.rate, wav.channels, seconds);
  return 0;
}
