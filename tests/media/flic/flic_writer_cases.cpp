/*
 * Builds test animations as frames paired with palettes, and plays them into the library's writer,
 * passing a palette only for the first frame and where it changes.
 */
#include "tests/media/flic/flic_writer_cases.h"

#include "include/qelutil.h"

namespace flictest {

Movie SpriteMovie(int width, int height, int frames) {
  Movie m = {width, height, {}, {}};
  for (int n = 0; n < frames; n++) {
    m.frames.push_back(SpriteFrame(width, height, n));
    m.palettes.push_back(TestPalette(n < frames / 2 ? 1 : 2));
  }
  return m;
}

Movie FallbackMovie() {
  const int w = 640, h = 480;
  Movie m = {w, h, {}, {}};
  m.frames.push_back(NoiseFrame(w, h, 1));
  m.frames.push_back(NoiseFrame(w, h, 2));
  Bytes threes((size_t)w * h);
  // Neighbouring triples differ by 37 modulo 256, so no run grows past three bytes: 0 0 0 37 37 37
  // 74.
  for (size_t i = 0; i < threes.size(); i++) threes[i] = (uint8_t)(i / 3 * 37);
  m.frames.push_back(threes);
  // Edits accumulate in the same buffer, so this frame and the next each differ from their
  // predecessor by one pixel.
  threes[(size_t)100 * w + 600] ^= 0xFF;
  m.frames.push_back(threes);
  threes[(size_t)300 * w + 601] ^= 0xFF;
  m.frames.push_back(threes);
  m.frames.push_back(SpriteFrame(w, h, 1));
  m.frames.push_back(SpriteFrame(w, h, 2));
  for (size_t i = 0; i < m.frames.size(); i++) m.palettes.push_back(TestPalette(4));
  return m;
}

bool WriteMovie(const std::string& path, const Movie& m) {
  FlicWriter* w = QelOFlicCreate(path.c_str(), m.width, m.height, 40);
  if (!w) return false;
  bool ok = true;
  for (size_t i = 0; i < m.frames.size(); i++) {
    bool changed = i == 0 || m.palettes[i] != m.palettes[i - 1];
    ok &= QelOFlicPutNext(w, m.frames[i].data(), changed ? m.palettes[i].data() : nullptr) == 1;
  }
  // Close stands left of && so that it runs even after a failed put.
  return QelOFlicClose(w) != 0 && ok;
}

}  // namespace flictest
