// Test inputs of the graphics input written from their published layouts: raw 8-bit frame files.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "include/qelutil.h"

namespace gfiletest {

// A raw frame file: "RAWB", frames, width, height, rate word; per frame an optional palette
// (code 0) and the pixels (code 1) in rows padded to a multiple of 4 bytes.
struct RawFrame {
  std::vector<uint8_t> palette;  // 768 bytes, or empty
  std::vector<uint8_t> pixels;   // padded rows
};
std::vector<uint8_t> RawFile(uint32_t width, uint32_t height, int32_t rate,
                             const std::vector<RawFrame>& frames, uint32_t frameCount);
// Frames whose every pixel is the frame's number (first, first + 1, ...), the palette a grey ramp.
std::vector<uint8_t> NumberedRawFile(uint32_t width, uint32_t height, uint32_t frames,
                                     uint32_t first = 1);

// GFileOpen with the defaults the tools pass, true-colour or 8-bit.
GFileRecord* OpenDefault(const std::string& name, uint32_t flags = 0, int32_t forcedNum = 0,
                         int32_t forcedDen = 0, int32_t adjustedNum = 0, int32_t adjustedDen = 0,
                         StatusCallback callback = nullptr);
bool Get(GFileRecord* r);

// Texts and kinds a callback received.
struct Reports {
  std::vector<std::pair<int32_t, std::string>> texts;
};
extern Reports g_reports;
int32_t QELAPI Record(const char* text, int32_t kind);

}  // namespace gfiletest
