// PCX: reading the published variants (1 bit in 1 or 4 planes, 2, 4 and 8 bits in one plane,
// 8 bits in 3 planes; run-length coded or plain) and writing 8-bit run-length coded files with
// the 256-colour block.
#include <string.h>

#include "include/qelutil.h"
#include "media/still/still_formats.h"

namespace {

const uint32_t kHeader = 128;
const uint32_t kColourBlock = 769;  // the marker 0x0C and 256 x red, green, blue

struct PcxHeader {
  int bits, planes, encoding, version;
  int32_t width, height;
  uint32_t lineBytes;
};

uint32_t U16(const uint8_t* p) { return p[0] | (uint32_t)p[1] << 8; }

int ParseHeader(const uint8_t* d, uint32_t size, PcxHeader* h) {
  if (size < kHeader) return StillNotThisFormat;
  if (d[0] != 0x0A) return StillNotThisFormat;
  int v = d[1];
  if (v != 0 && v != 2 && v != 3 && v != 4 && v != 5) return StillNotThisFormat;
  if (d[2] > 1) return StillNotThisFormat;
  h->version = v;
  h->encoding = d[2];
  h->bits = d[3];
  h->planes = d[65];
  bool known = (h->bits == 1 && (h->planes == 1 || h->planes == 4)) ||
               ((h->bits == 2 || h->bits == 4 || h->bits == 8) && h->planes == 1) ||
               (h->bits == 8 && h->planes == 3);
  if (!known) return StillNotThisFormat;
  uint32_t xmin = U16(d + 4), ymin = U16(d + 6), xmax = U16(d + 8), ymax = U16(d + 10);
  if (xmax < xmin || ymax < ymin) return StillNotThisFormat;
  h->width = (int32_t)(xmax - xmin + 1);
  h->height = (int32_t)(ymax - ymin + 1);
  if (h->width > StillOwnMaxSide || h->height > StillOwnMaxSide) return StillTooLarge;
  h->lineBytes = U16(d + 66);
  uint32_t need = ((uint32_t)h->width * (uint32_t)h->bits + 7) / 8;
  if (h->lineBytes < need) return StillNotThisFormat;
  return StillOk;
}

bool HasColourBlock(const uint8_t* d, uint32_t size) {
  return size >= kHeader + kColourBlock && d[size - kColourBlock] == 0x0C;
}

void Describe(const PcxHeader& h, StillImage* info) {
  memset(info, 0, sizeof *info);
  info->width = h.width;
  info->height = h.height;
  info->depth = h.planes == 3 ? 24 : 8;
  info->colours = h.planes == 3 ? 0 : 1 << (h.bits * h.planes);
  info->type = StillPcx;
}

// The palette of a picture of at most 8 bits.
void TakePalette(const PcxHeader& h, const uint8_t* d, uint32_t size, StillImage* image) {
  uint8_t* q = image->palette;
  memset(q, 0, kPaletteBytes);
  int colours = 1 << (h.bits * h.planes);
  const uint8_t* rgb = d + 16;  // the header's 16 colours
  if (h.bits == 8) {
    if (HasColourBlock(d, size)) rgb = d + size - kColourBlock + 1;
    else colours = 16;  // no block: the header's colours are all there is
  }
  bool mono = h.bits == 1 && h.planes == 1;
  if (mono && memcmp(rgb, rgb + 3, 3) == 0) {
    // A two-colour file with no usable colours in its header is black on white.
    q[4] = q[5] = q[6] = 255;
  } else {
    for (int i = 0; i < colours; i++) {
      q[i * 4 + 0] = rgb[i * 3 + 2];
      q[i * 4 + 1] = rgb[i * 3 + 1];
      q[i * 4 + 2] = rgb[i * 3 + 0];
    }
  }
  image->colours = 1 << (h.bits * h.planes);
}

// The coded bytes of all lines and planes, runs held to the picture; false when the file ends first.
bool Unpack(const PcxHeader& h, const uint8_t* d, uint32_t end, uint8_t* out, uint64_t total) {
  uint32_t pos = kHeader;
  uint64_t n = 0;
  if (h.encoding == 0) {
    if ((uint64_t)end - pos < total) return false;
    memcpy(out, d + pos, (size_t)total);
    return true;
  }
  while (n < total) {
    if (pos >= end) return false;
    uint8_t b = d[pos++];
    uint32_t count = 1;
    if (b >= 0xC0) {
      count = b & 0x3F;
      if (pos >= end) return false;
      b = d[pos++];
    }
    if (count > total - n) count = (uint32_t)(total - n);
    memset(out + n, b, count);
    n += count;
  }
  return true;
}

}  // namespace

int PcxInfoMem(const uint8_t* data, uint32_t size, StillImage* info) {
  if (!info) return StillBadImage;
  memset(info, 0, sizeof *info);
  PcxHeader h;
  int r = ParseHeader(data, size, &h);
  if (r != StillOk) return r;
  Describe(h, info);
  return StillOk;
}

int PcxLoadMem(const uint8_t* data, uint32_t size, StillImage* image) {
  PcxHeader h;
  int r = ParseHeader(data, size, &h);
  if (r != StillOk) return r;
  int depth = h.planes == 3 ? 24 : 8;
  r = StillCheckTarget(image, h.width, h.height, depth);
  if (r != StillOk) return r;
  uint64_t total = (uint64_t)h.lineBytes * h.planes * (uint64_t)h.height;
  // A coded byte gives at most 63 (a plain one exactly one): a file too short for its lines is
  // refused before anything is allocated for them.
  uint64_t most = (uint64_t)(size - kHeader) * (h.encoding ? 63 : 1);
  if (total > most) return StillDamaged;
  uint8_t* lines = (uint8_t*)qelmalloc((uint32_t)total);
  if (!lines) return StillNoMemory;
  // The colour block is not picture data when it is there (8 bits, one plane).
  uint32_t end = size;
  if (h.bits == 8 && h.planes == 1 && HasColourBlock(data, size)) end = size - kColourBlock;
  if (!Unpack(h, data, end, lines, total)) {
    qelfree(lines);
    return StillDamaged;
  }
  uint32_t stride = h.lineBytes * (uint32_t)h.planes;
  for (int32_t y = 0; y < h.height; y++) {
    const uint8_t* src = lines + (uint64_t)y * stride;
    uint8_t* dst = StillRowFromTop(image, y);
    memset(dst, 0, (size_t)image->rowBytes);
    if (depth == 24) {
      for (int32_t x = 0; x < h.width; x++) {
        dst[x * 3 + 0] = src[2 * h.lineBytes + x];
        dst[x * 3 + 1] = src[h.lineBytes + x];
        dst[x * 3 + 2] = src[x];
      }
    } else if (h.planes == 4) {
      // Four one-bit planes: plane p gives bit p of the index, leftmost pixel in the top bit.
      for (int32_t x = 0; x < h.width; x++) {
        int bit = 7 - (x & 7);
        uint8_t v = 0;
        for (int p = 0; p < 4; p++) v |= ((src[p * h.lineBytes + (x >> 3)] >> bit) & 1) << p;
        dst[x] = v;
      }
    } else if (h.bits == 8) {
      memcpy(dst, src, (size_t)h.width);
    } else {
      // Packed pixels, the leftmost in the top bits of a byte.
      int per = 8 / h.bits, mask = (1 << h.bits) - 1;
      for (int32_t x = 0; x < h.width; x++) {
        int shift = 8 - h.bits * (x % per + 1);
        dst[x] = (uint8_t)((src[x / per] >> shift) & mask);
      }
    }
  }
  qelfree(lines);
  if (depth == 8) TakePalette(h, data, size, image);
  else {
    memset(image->palette, 0, kPaletteBytes);
    image->colours = 0;
  }
  image->type = StillPcx;
  return StillOk;
}

int PcxEncode(const StillImage* image, uint8_t** out, uint32_t* outSize) {
  *out = nullptr;
  *outSize = 0;
  int r = StillCheckSource(image);
  if (r != StillOk) return r;
  if (image->depth != 8) return StillBadImage;  // the suite writes 8-bit PCX only
  if (image->width > StillOwnMaxSide || image->height > StillOwnMaxSide) return StillTooLarge;
  uint32_t w = (uint32_t)image->width, h = (uint32_t)image->height;
  uint32_t line = (w + 1) & ~1u;  // lines of an even number of bytes
  // A run codes at least one byte in two: at most two bytes per byte of a line.
  uint64_t most = kHeader + (uint64_t)line * 2 * h + kColourBlock;
  uint8_t* f = (uint8_t*)qelmalloc((uint32_t)most);
  if (!f) return StillNoMemory;
  memset(f, 0, kHeader);
  f[0] = 0x0A;
  f[1] = 5;
  f[2] = 1;
  f[3] = 8;
  f[8] = (uint8_t)(w - 1);
  f[9] = (uint8_t)((w - 1) >> 8);
  f[10] = (uint8_t)(h - 1);
  f[11] = (uint8_t)((h - 1) >> 8);
  f[12] = f[14] = 72;  // dots per inch
  for (int i = 0; i < 16; i++) {
    f[16 + i * 3 + 0] = image->palette[i * 4 + 2];
    f[16 + i * 3 + 1] = image->palette[i * 4 + 1];
    f[16 + i * 3 + 2] = image->palette[i * 4 + 0];
  }
  f[65] = 1;
  f[66] = (uint8_t)line;
  f[67] = (uint8_t)(line >> 8);
  f[68] = 1;  // colour palette
  uint32_t n = kHeader;
  for (uint32_t y = 0; y < h; y++) {
    const uint8_t* src = StillRowFromTop(image, (int32_t)y);
    uint32_t x = 0;
    while (x < line) {
      uint8_t v = x < w ? src[x] : 0;
      uint32_t run = 1;
      while (x + run < line && run < 63 && (x + run < w ? src[x + run] : 0) == v) run++;
      if (run > 1 || v >= 0xC0) f[n++] = (uint8_t)(0xC0 | run);
      f[n++] = v;
      x += run;
    }
  }
  f[n++] = 0x0C;
  for (int i = 0; i < 256; i++) {
    f[n++] = image->palette[i * 4 + 2];
    f[n++] = image->palette[i * 4 + 1];
    f[n++] = image->palette[i * 4 + 0];
  }
  *out = f;
  *outSize = n;
  return StillOk;
}

int PcxInfo(const char* name, StillImage* info) {
  if (!info) return StillBadImage;
  memset(info, 0, sizeof *info);
  uint8_t head[kHeader];
  uint32_t got = 0;
  uint64_t fileSize = 0;
  int r = StillReadHead(name, head, kHeader, &got, &fileSize);
  if (r != StillOk) return r;
  return PcxInfoMem(head, got, info);
}

static int LoadBytes(int, const uint8_t* data, uint32_t size, StillImage* image, StillImage*) {
  return PcxLoadMem(data, size, image);
}

int PcxLoad(const char* name, StillImage* image) {
  return StillOnWholeFile(name, LoadBytes, StillPcx, image, nullptr);
}

int PcxSave(const char* name, const StillImage* image, int32_t option) {
  uint8_t* f = nullptr;
  uint32_t n = 0;
  int r = PcxEncode(image, &f, &n);
  return StillWriteEncoded(name, r, f, n);
}
