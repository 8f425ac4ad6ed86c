// Animations that the writer's tests, its GStreamer check and its benchmark share.
#pragma once
#include <string>
#include <vector>

#include "tests/media/flic/flic_fixture.h"

namespace flictest {

struct Movie {
  int width, height;
  std::vector<Bytes> frames;
  std::vector<Bytes> palettes;  // the palette in force at each frame (given when it changes)
};

// Moving sprites over a gradient; the palette changes once, half way.
Movie SpriteMovie(int width, int height, int frames);
// 640 x 480: noise, more noise, runs of three bytes, two lone changes at column 600, sprites.
Movie FallbackMovie();
// Writes the movie with the library's writer (speed 40 ms); false when any call failed.
bool WriteMovie(const std::string& path, const Movie& m);

}  // namespace flictest
