// TGA: reading colour-mapped, true-colour and grey pictures, plain or run-length coded, at the
// published depths and origins; writing 24-bit files. The format has no signature, so every header
// field is checked: no file of another format reads as a TGA.
#include <string.h>

#include "include/qelutil.h"
#include "media/still/still_formats.h"

namespace {

const uint32_t kHeader = 18;

struct TgaHeader {
  uint32_t idLength, mapType, imageType, mapFirst, mapLength, mapEntryBits;
  int32_t width, height;
  uint32_t pixelBits, alphaBits;
  bool topDown, rightToLeft, rle;
  uint32_t mapOffset, dataOffset;  // where the colour map and the pixels start
};

uint32_t U16(const uint8_t* p) { return p[0] | (uint32_t)p[1] << 8; }

bool EntryBitsKnown(uint32_t b) { return b == 15 || b == 16 || b == 24 || b == 32; }

// Reads only the first 18 bytes of d; size is the length of the whole file.
int ParseHeader(const uint8_t* d, uint32_t size, TgaHeader* h) {
  if (size < kHeader) return StillNotThisFormat;
  h->idLength = d[0];
  h->mapType = d[1];
  h->imageType = d[2];
  h->mapFirst = U16(d + 3);
  h->mapLength = U16(d + 5);
  h->mapEntryBits = d[7];
  h->width = (int32_t)U16(d + 12);
  h->height = (int32_t)U16(d + 14);
  h->pixelBits = d[16];
  uint32_t desc = d[17];
  h->alphaBits = desc & 15;
  h->rightToLeft = (desc & 0x10) != 0;
  h->topDown = (desc & 0x20) != 0;
  if (h->mapType > 1) return StillNotThisFormat;
  uint32_t base = h->imageType & 7;
  h->rle = (h->imageType & 8) != 0;
  if ((h->imageType & ~8u) != base || base < 1 || base > 3) return StillNotThisFormat;
  if (desc & 0xC0) return StillNotThisFormat;  // interleaved rows: no writer makes them
  if (h->width < 1 || h->height < 1) return StillNotThisFormat;
  if (h->mapType == 1) {
    if (!EntryBitsKnown(h->mapEntryBits) || h->mapLength < 1) return StillNotThisFormat;
  } else if (h->mapFirst != 0 || h->mapLength != 0 ||
             (h->mapEntryBits != 0 && !EntryBitsKnown(h->mapEntryBits))) {
    return StillNotThisFormat;
  }
  switch (base) {
    case 1:  // colour-mapped: 8-bit indexes into at most 256 entries
      if (h->mapType != 1 || h->pixelBits != 8 || h->alphaBits != 0) return StillNotThisFormat;
      if (h->mapFirst + h->mapLength > 256) return StillNotThisFormat;
      break;
    case 2:
      if (!EntryBitsKnown(h->pixelBits)) return StillNotThisFormat;
      if (h->alphaBits > (h->pixelBits == 32 ? 8u : h->pixelBits == 16 ? 1u : 0u))
        return StillNotThisFormat;
      break;
    case 3:
      if (h->pixelBits != 8 || h->alphaBits != 0) return StillNotThisFormat;
      break;
  }
  uint32_t mapBytes = h->mapType ? h->mapLength * ((h->mapEntryBits + 7) / 8) : 0;
  h->mapOffset = kHeader + h->idLength;
  h->dataOffset = h->mapOffset + mapBytes;
  if (h->dataOffset > size) return StillNotThisFormat;
  if (h->width > StillOwnMaxSide || h->height > StillOwnMaxSide) return StillTooLarge;
  return StillOk;
}

// Five bits to eight, the top bits repeated below.
inline uint8_t Five(uint32_t v) { return (uint8_t)((v << 3) | (v >> 2)); }

// One pixel or map entry of `bits` bits to blue, green, red and alpha.
void Colour(const uint8_t* p, uint32_t bits, uint8_t* bgra) {
  if (bits == 15 || bits == 16) {
    uint32_t v = U16(p);
    bgra[0] = Five(v & 31);
    bgra[1] = Five((v >> 5) & 31);
    bgra[2] = Five((v >> 10) & 31);
    bgra[3] = (bits == 16 && !(v & 0x8000)) ? 0 : 255;
  } else {
    bgra[0] = p[0];
    bgra[1] = p[1];
    bgra[2] = p[2];
    bgra[3] = bits == 32 ? p[3] : 255;
  }
}

// The run-length coded pixels in file order (w x h of `bytes` each), runs held to the picture.
bool Unpack(const TgaHeader& h, const uint8_t* d, uint32_t size, uint8_t* out, uint32_t bytes) {
  uint64_t total = (uint64_t)h.width * (uint64_t)h.height * bytes;
  uint32_t pos = h.dataOffset;
  uint64_t n = 0;
  while (n < total) {
    if (pos >= size) return false;
    uint8_t packet = d[pos++];
    uint64_t count = (uint64_t)((packet & 0x7F) + 1) * bytes;
    if (count > total - n) count = total - n;
    if (packet & 0x80) {
      if (size - pos < bytes) return false;
      for (uint64_t i = 0; i < count; i += bytes) memcpy(out + n + i, d + pos, bytes);
      pos += bytes;
    } else {
      if (size - pos < count) return false;
      memcpy(out + n, d + pos, (size_t)count);
      pos += (uint32_t)count;
    }
    n += count;
  }
  return true;
}

void Describe(const TgaHeader& h, StillImage* info) {
  memset(info, 0, sizeof *info);
  info->width = h.width;
  info->height = h.height;
  uint32_t base = h.imageType & 7;
  info->depth = base == 2 ? 24 : 8;
  info->colours = base == 2 ? 0 : 256;
  info->alphaBits = (int32_t)h.alphaBits;
  info->type = StillTga;
}

int Decode(const uint8_t* d, uint32_t size, StillImage* image, StillImage* alpha) {
  TgaHeader h;
  int r = ParseHeader(d, size, &h);
  if (r != StillOk) return r;
  uint32_t base = h.imageType & 7;
  int depth = base == 2 ? 24 : 8;
  r = StillCheckTarget(image, h.width, h.height, depth);
  if (r == StillOk && alpha) r = StillCheckTarget(alpha, h.width, h.height, 8);
  if (r != StillOk) return r;
  uint32_t bytes = (h.pixelBits + 7) / 8;
  uint64_t total = (uint64_t)h.width * (uint64_t)h.height * bytes;
  // A packet of one byte and a pixel gives at most 128 pixels: refuse files too short for the
  // picture before allocating for it.
  uint64_t most = (uint64_t)(size - h.dataOffset) * (h.rle ? 128 : 1);
  if (total > most) return StillDamaged;
  // Plain pixels are read where they lie in the file; coded ones are unpacked first.
  uint8_t* unpacked = nullptr;
  const uint8_t* px = d + h.dataOffset;
  if (h.rle) {
    unpacked = (uint8_t*)qelmalloc((uint32_t)total);
    if (!unpacked) return StillNoMemory;
    if (!Unpack(h, d, size, unpacked, bytes)) {
      qelfree(unpacked);
      return StillDamaged;
    }
    px = unpacked;
  }
  memset(image->palette, 0, kPaletteBytes);
  image->colours = 0;
  // Colour map entries land at their index (first entry + position); indexes outside are black.
  uint8_t map[256][4];
  memset(map, 0, sizeof map);
  if (base == 1) {
    uint32_t eb = (h.mapEntryBits + 7) / 8;
    for (uint32_t i = 0; i < h.mapLength; i++) Colour(d + h.mapOffset + i * eb, h.mapEntryBits, map[h.mapFirst + i]);
    for (int i = 0; i < 256; i++) memcpy(image->palette + i * 4, map[i], 3);
    image->colours = 256;
  } else if (base == 3) {
    StillGreyPalette(image);
  }
  for (int32_t y = 0; y < h.height; y++) {
    // Rows come from the bottom unless the origin is at the top.
    int32_t fileRow = h.topDown ? y : h.height - 1 - y;
    const uint8_t* src = px + (uint64_t)fileRow * (uint64_t)h.width * bytes;
    uint8_t* dst = StillRowFromTop(image, y);
    uint8_t* a = alpha ? StillRowFromTop(alpha, y) : nullptr;
    memset(dst, 0, (size_t)image->rowBytes);
    if (a) memset(a, 0, (size_t)alpha->rowBytes);
    // Rows of the image's own layout are copied whole.
    if (!a && !h.rightToLeft && (depth == 8 || h.pixelBits == 24)) {
      memcpy(dst, src, (size_t)h.width * bytes);
      continue;
    }
    for (int32_t x = 0; x < h.width; x++) {
      const uint8_t* s = src + (uint32_t)(h.rightToLeft ? h.width - 1 - x : x) * bytes;
      if (depth == 8) {
        dst[x] = s[0];
        if (a) a[x] = 255;
      } else {
        uint8_t c[4];
        Colour(s, h.pixelBits, c);
        memcpy(dst + x * 3, c, 3);
        // Files that declare no alpha bits are opaque, whatever their fourth byte holds.
        if (a) a[x] = h.alphaBits ? c[3] : 255;
      }
    }
  }
  if (unpacked) qelfree(unpacked);
  image->type = StillTga;
  if (alpha) {
    memset(alpha->palette, 0, kPaletteBytes);
    StillGreyPalette(alpha);
    alpha->type = StillTga;
  }
  return StillOk;
}

int DecodeBytes(int, const uint8_t* data, uint32_t size, StillImage* image, StillImage* alpha) {
  return Decode(data, size, image, alpha);
}

}  // namespace

int TgaInfoMem(const uint8_t* data, uint32_t size, StillImage* info) {
  if (!info) return StillBadImage;
  memset(info, 0, sizeof *info);
  TgaHeader h;
  int r = ParseHeader(data, size, &h);
  if (r != StillOk) return r;
  Describe(h, info);
  return StillOk;
}

int TgaLoadMem(const uint8_t* data, uint32_t size, StillImage* image, StillImage* alpha) {
  return Decode(data, size, image, alpha);
}

int TgaEncode(const StillImage* image, int32_t option, uint8_t** out, uint32_t* outSize) {
  *out = nullptr;
  *outSize = 0;
  int r = StillCheckSource(image);
  if (r != StillOk) return r;
  if (image->width > StillOwnMaxSide || image->height > StillOwnMaxSide) return StillTooLarge;
  uint32_t w = (uint32_t)image->width, h = (uint32_t)image->height;
  bool rle = (option & 1) != 0;
  // Run-length coding costs at most one packet byte per pixel (literal packets of one pixel).
  uint64_t pixels = (uint64_t)w * h;
  uint64_t most = kHeader + pixels * 3 + (rle ? pixels : 0);
  uint8_t* f = (uint8_t*)qelmalloc((uint32_t)most);
  if (!f) return StillNoMemory;
  memset(f, 0, kHeader);
  f[2] = rle ? 10 : 2;
  f[12] = (uint8_t)w;
  f[13] = (uint8_t)(w >> 8);
  f[14] = (uint8_t)h;
  f[15] = (uint8_t)(h >> 8);
  f[16] = 24;
  f[17] = 0;  // bottom-left origin: the rows go out in the image's own order
  uint32_t n = kHeader;
  uint8_t* row = (uint8_t*)qelmalloc(w * 3);
  if (!row) {
    qelfree(f);
    return StillNoMemory;
  }
  for (uint32_t y = 0; y < h; y++) {
    const uint8_t* src = image->bits + y * (uint32_t)image->rowBytes;  // bottom row first
    if (image->depth == 24) {
      memcpy(row, src, w * 3);
    } else {
      for (uint32_t x = 0; x < w; x++) memcpy(row + x * 3, image->palette + src[x] * 4, 3);
    }
    if (!rle) {
      memcpy(f + n, row, w * 3);
      n += w * 3;
      continue;
    }
    // Packets stay within a row, as the format's later revision asks.
    uint32_t x = 0;
    while (x < w) {
      uint32_t run = 1;
      while (x + run < w && run < 128 && memcmp(row + (x + run) * 3, row + x * 3, 3) == 0) run++;
      if (run > 1) {
        f[n++] = (uint8_t)(0x80 | (run - 1));
        memcpy(f + n, row + x * 3, 3);
        n += 3;
        x += run;
        continue;
      }
      // A literal packet up to the next pair of equal pixels.
      uint32_t lit = 1;
      while (x + lit < w && lit < 128 &&
             !(x + lit + 1 < w && memcmp(row + (x + lit) * 3, row + (x + lit + 1) * 3, 3) == 0))
        lit++;
      f[n++] = (uint8_t)(lit - 1);
      memcpy(f + n, row + x * 3, lit * 3);
      n += lit * 3;
      x += lit;
    }
  }
  qelfree(row);
  *out = f;
  *outSize = n;
  return StillOk;
}

int TgaInfo(const char* name, StillImage* info) {
  if (!info) return StillBadImage;
  memset(info, 0, sizeof *info);
  uint8_t head[kHeader];
  uint32_t got = 0;
  uint64_t fileSize = 0;
  int r = StillReadHead(name, head, kHeader, &got, &fileSize);
  if (r != StillOk) return r;
  if (got < kHeader) return StillNotThisFormat;
  // Only the header's 18 bytes are read; the length tells whether its map fits the file.
  TgaHeader h;
  r = ParseHeader(head, fileSize > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)fileSize, &h);
  if (r != StillOk) return r;
  Describe(h, info);
  return StillOk;
}

int TgaLoad(const char* name, StillImage* image) {
  return StillOnWholeFile(name, DecodeBytes, StillTga, image, nullptr);
}

int TgaLoadAlpha(const char* name, StillImage* image, StillImage* alpha) {
  if (!alpha) return StillBadImage;
  return StillOnWholeFile(name, DecodeBytes, StillTga, image, alpha);
}

int TgaSave(const char* name, const StillImage* image, int32_t option) {
  uint8_t* f = nullptr;
  uint32_t n = 0;
  int r = TgaEncode(image, option, &f, &n);
  return StillWriteEncoded(name, r, f, n);
}
