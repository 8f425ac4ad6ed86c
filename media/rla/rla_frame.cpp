// Decoding the picture: colour and matte into the first pane, depth, texture coordinates and
// normals into the panes beside it, every other buffer read past.
#include <string.h>

#include "media/rla/rla_format.h"

namespace {

using namespace rla;

// A big-endian 32-bit value of each pixel from four byte planes.
void Gather32(uint8_t* const planes[4], int32_t width, uint32_t* out) {
  for (int32_t x = 0; x < width; x++) {
    out[x] = (uint32_t)planes[0][x] << 24 | (uint32_t)planes[1][x] << 16 |
             (uint32_t)planes[2][x] << 8 | planes[3][x];
  }
}

inline float AsFloat(uint32_t bits) {
  float v;
  memcpy(&v, &bits, 4);
  return v;
}

struct RowWork {
  const uint8_t* data;
  uint32_t length;
  int32_t width;
  uint8_t* planes[8];  // width bytes each
  uint32_t* values;    // width values
};

// Reads the next four planes as 32-bit values.
uint32_t ReadValues(RowWork& w, uint32_t at) {
  for (int i = 0; i < 4; i++) at = DecodePlane(w.data, w.length, at, w.planes[i], w.width);
  Gather32(w.planes, w.width, w.values);
  return at;
}

void DecodeRow(const RlaImage* img, RowWork& w, uint32_t at, uint8_t* row) {
  int32_t width = w.width;
  int colourPlanes = img->hasMatte ? 4 : 3;
  for (int c = 0; c < colourPlanes; c++) {
    at = DecodePlane(w.data, w.length, at, w.planes[0], width);
    for (int32_t x = 0; x < width; x++) row[4 * x + c] = w.planes[0][x];
  }
  bool hasZ = img->channelFlags & (1u << kChanZ);
  for (int bit = 0; bit < kChannelCount; bit++) {
    if (!(img->channelFlags & (1u << bit))) continue;
    if (bit == kChanZ) {
      at = ReadValues(w, at);
      uint8_t* pane = row + 4 * (size_t)width;
      for (int32_t x = 0; x < width; x++) pane[4 * x + 3] = DepthByte(AsFloat(w.values[x]));
    } else if (bit == kChanU) {
      // u then v in the file; v is shown first, u in the pane after it.
      uint8_t* vPane = row + 4 * (size_t)(hasZ ? 2 : 1) * width;
      uint8_t* uPane = vPane + 4 * width;
      at = ReadValues(w, at);
      for (int32_t x = 0; x < width; x++) uPane[4 * x + 3] = TextureByte(AsFloat(w.values[x]));
      at = ReadValues(w, at);
      for (int32_t x = 0; x < width; x++) vPane[4 * x + 3] = TextureByte(AsFloat(w.values[x]));
    } else if (bit == kChanN) {
      at = ReadValues(w, at);
      for (int p = 0; p < 3; p++) {
        uint8_t* pane = row + 4 * (size_t)(1 + p) * width;
        int shift = 22 - 10 * p;
        for (int32_t x = 0; x < width; x++) {
          uint8_t g = (uint8_t)(w.values[x] >> shift);
          pane[4 * x] = pane[4 * x + 1] = pane[4 * x + 2] = g;
        }
      }
    } else {
      for (int i = 0; i < kChannelPlanes[bit]; i++) at = SkipPlane(w.data, w.length, at);
    }
  }
}

}  // namespace

extern "C" void QELAPI RlaGetFrame(RlaImage* img, uint8_t* buffer, int32_t pitch) {
  if (!img || !buffer || img->imageWidth <= 0 || !img->file) return;
  int32_t width = img->imageWidth;
  // A row of values (first, so that it is aligned), eight planes, then the whole row data.
  uint64_t need = 4ull * width + 8ull * width + (uint64_t)img->dataLength;
  if (need > 0xF0000000u) return;
  uint8_t* block = (uint8_t*)qelmalloc((uint32_t)need);
  if (!block) return;
  RowWork w;
  w.width = width;
  w.values = (uint32_t*)block;
  for (int i = 0; i < 8; i++) w.planes[i] = block + 4 * (size_t)width + (size_t)i * width;
  uint8_t* data = block + 12 * (size_t)width;
  w.data = data;
  QelFileSetPos(img->file, img->dataStart);
  // A file cut short is shown as far as its data goes.
  w.length = QelFileGet(img->file, data, img->dataLength);
  for (int32_t y = 0; y < img->height; y++) {
    uint8_t* row = buffer + (size_t)y * pitch;
    memset(row, 0, 4 * (size_t)img->outputWidth);
    DecodeRow(img, w, img->rowTable[y], row);
  }
  qelfree(block);
}
