// Movies for the runtime's tests: random planes (through the encoder's plane writer, with the
// planes the decoder must show) and sound tracks coded by the audio encoder, packed the way the
// movie writer packs them (frame 1 carries three quarters of a second of lead).
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "tests/encoder/video/video_fixture.h"

struct RuntimeTrack {
  uint32_t rate = 22050, channels = 1;
  bool sixteenBit = true, dct = false;
  uint32_t id = 1;
  std::vector<int16_t> pcm;  // interleaved
};

struct RuntimeMovieSpec {
  char revision = 'i';
  uint32_t width = 48, height = 32;
  uint32_t frames = 10;
  uint32_t rateNumerator = 25, rateDenominator = 1;
  uint32_t fileFlags = 0;
  bool keyframesOnly = false;
  uint64_t seed = 1;
  std::vector<RuntimeTrack> tracks;
};

struct RuntimeMovie {
  std::vector<uint8_t> file;
  std::vector<FixturePlane> y, cr, cb;  // what each frame must show
  // Per track: what its packets decode into, frame by frame, through the audio decoder alone.
  std::vector<std::vector<int16_t>> decoded;
  std::vector<std::vector<uint32_t>> decodedPerFrame;  // bytes each frame's packet decodes into
};

RuntimeMovie MakeRuntimeMovie(const RuntimeMovieSpec& spec);

// A sine of the given frequency and length, at 3/8 of full scale, on every channel.
std::vector<int16_t> SineTone(uint32_t rate, uint32_t channels, double hz, double seconds);
