// A test-side RLA writer made from the published layout alone: the 740-byte header, the row
// offset table and run-length plane records.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

namespace rlatest {

using Bytes = std::vector<uint8_t>;

struct RlaSpec {
  int width = 4, height = 3;
  int left = 0, bottom = 0;
  bool bottomUp = true;  // the usual layout: bottom < top, rows stored from the bottom
  int channels = 3, mattes = 0;
  int channelBits = 8, matteBits = 8;
  uint16_t revision = 0xFFFE;
  std::string program;
  // Planes of each row, top row first: colour (and matte), then the auxiliary planes.
  std::vector<std::vector<Bytes>> rows;
};

// One plane record: runs of two or more equal bytes as repeats, the rest as literals.
Bytes PlaneRecord(const Bytes& plane);
Bytes MakeRla(const RlaSpec& spec);

// The four byte planes (most significant first) of 32-bit values.
std::vector<Bytes> Planes32(const std::vector<uint32_t>& values);
std::vector<Bytes> PlanesFloat(const std::vector<float>& values);

}  // namespace rlatest
