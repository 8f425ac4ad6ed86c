#include "media/quicktime/qt_video.h"

#include "display/yuv_tables.h"
#include "media/quicktime/qt_bytes.h"

namespace {

// Pictures above this size in either direction are refused: their frame image would not fit the
// graphics input's 32-bit sizes anyway.
const uint32_t kMaxSide = 16384;
// Row padding that a writer adds for alignment (4 or 16 bytes in practice).
const uint32_t kMaxPadding = 64;

void DrawRgb24(const uint8_t* s, uint8_t* d, uint32_t w) {
  for (uint32_t x = 0; x < w; x++, s += 3, d += 4) {
    d[0] = s[2];
    d[1] = s[1];
    d[2] = s[0];
    d[3] = 255;
  }
}

void DrawArgb32(const uint8_t* s, uint8_t* d, uint32_t w) {
  for (uint32_t x = 0; x < w; x++, s += 4, d += 4) {
    d[0] = s[3];
    d[1] = s[2];
    d[2] = s[1];
    d[3] = s[0];
  }
}

inline void PutYuv(uint8_t* d, uint32_t y, int32_t cb, int32_t cg, int32_t cr) {
  const uint8_t* l = g_yuv.lumaClamp[y];
  d[0] = l[cb];
  d[1] = l[cg];
  d[2] = l[cr];
  d[3] = 255;
}

// 4:2:2 pairs through the frame converters' BT.601 tables (the straight chroma set), so that a
// movie's pictures match what the rest of the suite shows for the same samples. yOffset and
// uOffset/vOffset place the samples in a 4-byte group; flip turns signed chroma into offset form.
void DrawYuv422(const uint8_t* s, uint8_t* d, uint32_t w, int y0, int u, int y1, int v,
                uint8_t flip) {
  const ChromaSet& c = g_yuv.master;
  uint32_t pairs = w / 2;
  for (uint32_t x = 0; x < pairs; x++, s += 4, d += 8) {
    uint8_t cu = s[u] ^ flip, cv = s[v] ^ flip;
    int32_t cb = c.cbToBlue[cu], cg = c.crToGreen[cv] + c.cbToGreen[cu], cr = c.crToRed[cv];
    PutYuv(d, s[y0], cb, cg, cr);
    PutYuv(d + 4, s[y1], cb, cg, cr);
  }
  if (w & 1) {  // an odd width's last pixel has the first half of a pair
    uint8_t cu = s[u] ^ flip, cv = s[v] ^ flip;
    PutYuv(d, s[y0], c.cbToBlue[cu], c.crToGreen[cv] + c.cbToGreen[cu], c.crToRed[cv]);
  }
}

}  // namespace

bool QtReadVideoFormat(QtSpan desc, QtVideoFormat* f) {
  if (desc.size < 86) return false;
  const uint8_t* p = desc.data;
  uint32_t format = QtBe32(p + 4);
  f->width = QtBe16(p + 32);
  f->height = QtBe16(p + 34);
  f->depth = QtBe16(p + 82);
  if (f->width == 0 || f->height == 0 || f->width > kMaxSide || f->height > kMaxSide) return false;
  if (format == QtTag("raw ") && f->depth == 24) {
    f->layout = QtRgb24;
    f->rowBytes = f->width * 3;
  } else if (format == QtTag("raw ") && f->depth == 32) {
    f->layout = QtArgb32;
    f->rowBytes = f->width * 4;
  } else if (format == QtTag("2vuy") || format == QtTag("yuv2")) {
    f->layout = format == QtTag("2vuy") ? QtUyvy : QtYuyvSigned;
    f->rowBytes = (f->width + 1) / 2 * 4;
  } else {
    return false;
  }
  f->maxRowBytes = f->rowBytes + kMaxPadding;
  YUV_init(0xFFFFFFFFu);  // the colour tables, built once per process
  return true;
}

uint32_t QtSampleRowBytes(const QtVideoFormat* f, uint64_t size) {
  uint64_t rows = size / f->height;
  if (size % f->height == 0 && rows >= f->rowBytes && rows <= f->maxRowBytes) return (uint32_t)rows;
  return rows >= f->rowBytes ? f->rowBytes : 0;
}

void QtDrawPicture(const QtVideoFormat* f, const uint8_t* src, uint32_t rowBytes, uint8_t* dst,
                   uint32_t pitch) {
  for (uint32_t y = 0; y < f->height; y++, src += rowBytes, dst += pitch) {
    switch (f->layout) {
      case QtRgb24: DrawRgb24(src, dst, f->width); break;
      case QtArgb32: DrawArgb32(src, dst, f->width); break;
      case QtUyvy: DrawYuv422(src, dst, f->width, 1, 0, 3, 2, 0); break;
      case QtYuyvSigned: DrawYuv422(src, dst, f->width, 0, 1, 2, 3, 0x80); break;
    }
  }
}
