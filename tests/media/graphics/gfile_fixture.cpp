/*
 * Builds raw 8-bit frame files in memory and wraps the library's open and get calls with default
 * arguments, so a test states only what it varies. NumberedRawFile prepares frames and RawFile
 * lays out their bytes. Record appends to the shared g_reports, which tests clear before counting.
 */
#include "tests/media/graphics/gfile_fixture.h"

namespace gfiletest {

namespace {
// Low byte first whatever the host's byte order: 0x101 becomes 01 01 00 00.
void Word(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; i++) b.push_back((uint8_t)(v >> (8 * i)));
}
}  // namespace

std::vector<uint8_t> RawFile(uint32_t width, uint32_t height, int32_t rate,
                             const std::vector<RawFrame>& frames, uint32_t frameCount) {
  std::vector<uint8_t> b = {'R', 'A', 'W', 'B'};
  // Written as given, not taken from frames.size(), so a header can promise more frames than
  // follow.
  Word(b, frameCount);
  Word(b, width);
  Word(b, height);
  Word(b, (uint32_t)rate);
  for (const RawFrame& f : frames) {
    if (!f.palette.empty()) {
      Word(b, 0);
      b.insert(b.end(), f.palette.begin(), f.palette.end());
    }
    Word(b, 1);
    b.insert(b.end(), f.pixels.begin(), f.pixels.end());
  }
  return b;
}

std::vector<uint8_t> NumberedRawFile(uint32_t width, uint32_t height, uint32_t frames,
                                     uint32_t first) {
  std::vector<RawFrame> list(frames);
  // Width 6 gives rows of 8 bytes.
  uint32_t pitch = (width + 3) & ~3u;
  for (uint32_t k = 0; k < frames; k++) {
    if (k == 0) {
      list[k].palette.resize(768);
      for (int i = 0; i < 768; i++) list[k].palette[i] = (uint8_t)(i / 3);
    }
    // The cast wraps, so number 256 is stored as 0.
    list[k].pixels.assign((size_t)pitch * height, (uint8_t)(k + first));
  }
  return RawFile(width, height, 5000, list, frames);
}

GFileRecord* OpenDefault(const std::string& name, uint32_t flags, int32_t forcedNum,
                         int32_t forcedDen, int32_t adjustedNum, int32_t adjustedDen,
                         StatusCallback callback) {
  return GFileOpen(name.c_str(), flags, forcedNum, forcedDen, adjustedNum, adjustedDen, 0, 0, 0,
                   0, 0, 0, 0, 0, 0, 0, 256, 0, 0, 0, nullptr, nullptr, callback);
}

bool Get(GFileRecord* r) { return GFileGet(r, 0, 0, 0, 100, 1.0f, 0) == 1; }

Reports g_reports;
int32_t QELAPI Record(const char* text, int32_t kind) {
  g_reports.texts.emplace_back(kind, text);
  return 0;
}

}  // namespace gfiletest
