// Fuzz target of the flic reader and writer. The first byte chooses:
//   bit 0 clear: the rest is a flic file, opened, played through twice and sought in;
//   bit 0 set:   the rest is pixels and palettes for the writer (bits 1-3 choose the size), and
//                what it wrote must read back exactly.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "include/qelutil.h"

namespace {

// Big pictures are skipped: clearing them on every rewind would only slow the search down.
const uint64_t kMaxBuffer = 1u << 18;

std::string ScratchName(const char* ext) {
  return std::string("flic_fuzz") + ext;
}

bool WriteAll(const std::string& name, const uint8_t* data, size_t size) {
  FILE* f = fopen(name.c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(data, 1, size, f) == size;
  return fclose(f) == 0 && ok;
}

void Read(const uint8_t* data, size_t size) {
  std::string name = ScratchName(".flc");
  if (!WriteAll(name, data, size)) return;
  FlicReader* r = QelFlicOpen(name.c_str());
  if (!r) return;
  if ((uint64_t)r->pitch * r->roundedHeight <= kMaxBuffer) {
    std::vector<uint8_t> buffer((size_t)r->pitch * r->roundedHeight);
    int frames = r->frameCount < 40 ? 2 * r->frameCount + 2 : 80;
    for (int i = 0; i < frames; i++) QelFlicGetNext(r, buffer.data());
    QelFlicGoto(r, r->frameCount / 2, buffer.data());
    QelFlicGoto(r, 1, buffer.data());
  }
  QelFlicClose(r);
}

void RoundTrip(uint8_t mode, const uint8_t* data, size_t size) {
  static const int kSizes[8][2] = {{2, 1}, {4, 3}, {16, 5}, {320, 200}, {34, 9}, {256, 2}, {6, 60}, {640, 4}};
  const int w = kSizes[(mode >> 1) & 7][0], h = kSizes[(mode >> 1) & 7][1];
  const size_t s = (size_t)w * h;
  // Frames from the input, each one either new bytes or the previous frame with a few changed.
  std::vector<std::vector<uint8_t>> frames;
  std::vector<uint8_t> cur(s, 0);
  size_t at = 0;
  while (at < size && frames.size() < 12) {
    uint8_t op = data[at++];
    if (op & 1) {
      for (size_t i = 0; i < s; i++) cur[i] = at < size ? data[at++] : cur[i];
    } else {
      for (int k = 0; k < (op >> 1) && at + 2 < size; k++, at += 3) {
        cur[(data[at] | data[at + 1] << 8) % s] = data[at + 2];
      }
    }
    frames.push_back(cur);
  }
  if (frames.empty()) return;
  std::string name = ScratchName(".flc");
  FlicWriter* wr = QelOFlicCreate(name.c_str(), w, h, 40);
  if (!wr) return;
  std::vector<uint8_t> palette(768);
  for (int i = 0; i < 768; i++) palette[i] = (uint8_t)(i * 7);
  for (size_t i = 0; i < frames.size(); i++) {
    if (i % 5 == 2) palette[(i * 31) % 768] ^= 0x55;
    QelOFlicPutNext(wr, frames[i].data(), palette.data());
  }
  if (!QelOFlicClose(wr)) return;
  FlicReader* r = QelFlicOpen(name.c_str());
  if (!r || r->frameCount != (int)frames.size()) abort();
  std::vector<uint8_t> buffer((size_t)r->pitch * r->roundedHeight);
  for (size_t i = 0; i < frames.size(); i++) {
    QelFlicGetNext(r, buffer.data());
    for (int y = 0; y < h; y++) {
      if (memcmp(buffer.data() + (size_t)y * r->pitch, frames[i].data() + (size_t)y * w, w)) abort();
    }
  }
  QelFlicClose(r);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  if (data[0] & 1) {
    RoundTrip(data[0], data + 1, size - 1);
  } else {
    Read(data + 1, size - 1);
  }
  return 0;
}
