// The ten block types. Each takes its values from the bundles and the rest of its data from the
// plane bitstream. Values a portion does not hold read as 0, a motion source outside the
// reference is moved back inside it, runs stop at the block's end and a ScaledBlock that would
// leave the plane is cut at its edge; each of these marks the stream damaged.
#include <string.h>

#include "codec/video/coefficients.h"
#include "codec/video/idct.h"
#include "codec/video/plane_decoder.h"
#include "codec/video/tables.h"
#include "codec/video/video_kernels.h"

namespace {

const uint8_t kZeros[64] = {};

// n values of a byte bundle; zeros when its portion lacks them.
inline const uint8_t* TakeBytes(PlaneDecoder& d, uint32_t id, uint32_t n) {
  Bundle& b = d.bundles.bundle[id];
  if (BundleLeft(b) < n) {
    d.bits.damaged = true;
    b.position = b.end;
    return kZeros;
  }
  const uint8_t* values = b.buffer + b.position;
  b.position += n;
  return values;
}

inline uint32_t TakeByte(PlaneDecoder& d, uint32_t id) { return *TakeBytes(d, id, 1); }

inline int16_t TakeDc(PlaneDecoder& d, uint32_t id) {
  Bundle& b = d.bundles.bundle[id];
  if (BundleLeft(b) < 1) {
    d.bits.damaged = true;
    return 0;
  }
  return ((const int16_t*)(const void*)b.buffer)[b.position++];
}

inline void MarkDirty(PlaneDecoder& d, uint32_t blockColumn, uint32_t blockRow) {
  DirtyMap* map = d.dirty;
  if (!map) return;
  uint32_t column = blockColumn >> d.dirtyShift, row = blockRow >> d.dirtyShift;
  if (column < map->stride && row < map->rows) map->bytes[(size_t)row * map->stride + column] = 1;
}

inline void Copy8x8(uint8_t* dst, size_t dstPitch, const uint8_t* src, size_t srcPitch) {
  // memmove: a movie of keyframes only decodes onto its own reference.
  for (int v = 0; v < 8; v++) memmove(dst + v * dstPitch, src + v * srcPitch, 8);
}

inline void Fill8x8(uint8_t* dst, size_t pitch, uint32_t value) {
  for (int v = 0; v < 8; v++) memset(dst + v * pitch, (int)value, 8);
}

// The reference block at (x + dx, y + dy), with the offsets from the bundles.
inline const uint8_t* PredictionBlock(PlaneDecoder& d, uint32_t x, uint32_t y) {
  int32_t sx = (int32_t)x + (int8_t)TakeByte(d, BundleXOffsets);
  int32_t sy = (int32_t)y + (int8_t)TakeByte(d, BundleYOffsets);
  int32_t maxX = (int32_t)d.width - 8, maxY = (int32_t)d.height - 8;
  if (sx < 0 || sy < 0 || sx > maxX || sy > maxY) {
    d.bits.damaged = true;
    sx = sx < 0 ? 0 : (sx > maxX ? maxX : sx);
    sy = sy < 0 ? 0 : (sy > maxY ? maxY : sy);
  }
  return d.ref + (size_t)sy * d.pitch + (size_t)sx;
}

// The prediction into a block of its own: the destination may be the reference itself.
void CopyPrediction(PlaneDecoder& d, uint32_t x, uint32_t y, uint8_t prediction[64]) {
  Copy8x8(prediction, 8, PredictionBlock(d, x, y), d.pitch);
}

// ---- Blocks that can also be decoded at half resolution (into an 8x8 that is then doubled) ----

void DecodeRunPixels(PlaneDecoder& d, uint8_t* out, size_t pitch) {
  const uint8_t* scan = RunBlockScans[BitRead(d.bits, 4)];
  uint8_t block[64];
  uint32_t i = 0;
  // 63, not 64, ends the runs: the last position then takes one value without a run bit.
  while (i < 63) {
    bool single = BitRead1(d.bits) != 0;
    uint32_t n = TakeByte(d, BundleRuns) + 1;
    if (n > 64 - i) {
      d.bits.damaged = true;
      n = 64 - i;
    }
    if (single) {
      uint8_t v = (uint8_t)TakeByte(d, BundleColours);
      for (uint32_t j = 0; j < n; j++) block[scan[i + j]] = v;
    } else {
      const uint8_t* values = TakeBytes(d, BundleColours, n);
      for (uint32_t j = 0; j < n; j++) block[scan[i + j]] = values[j];
    }
    i += n;
  }
  if (i == 63) block[scan[63]] = (uint8_t)TakeByte(d, BundleColours);
  for (int v = 0; v < 8; v++) memcpy(out + v * pitch, block + 8 * v, 8);
}

void DecodeFillPixels(PlaneDecoder& d, uint8_t* out, size_t pitch) {
  Fill8x8(out, pitch, TakeByte(d, BundleColours));
}

// Masks of the four pixels that a pattern nibble sets, byte k for column k.
struct PatternMasks {
  uint32_t mask[16];
};
constexpr PatternMasks MakePatternMasks() {
  PatternMasks m{};
  for (uint32_t n = 0; n < 16; n++)
    for (uint32_t k = 0; k < 4; k++)
      if (n & (1u << k)) m.mask[n] |= 0xFFu << (8 * k);
  return m;
}
constexpr PatternMasks kPatternMasks = MakePatternMasks();

void DecodePatternPixels(PlaneDecoder& d, uint8_t* out, size_t pitch) {
  const uint8_t* colours = TakeBytes(d, BundleColours, 2);
  uint32_t clear = colours[0] * 0x01010101u, set = colours[1] * 0x01010101u;
  const uint8_t* rows = TakeBytes(d, BundlePatterns, 8);
  for (int v = 0; v < 8; v++) {
    uint32_t low = kPatternMasks.mask[rows[v] & 15], high = kPatternMasks.mask[rows[v] >> 4];
    uint32_t left = (set & low) | (clear & ~low), right = (set & high) | (clear & ~high);
    memcpy(out + v * pitch, &left, 4);
    memcpy(out + v * pitch + 4, &right, 4);
  }
}

void DecodeRawPixels(PlaneDecoder& d, uint8_t* out, size_t pitch) {
  const uint8_t* values = TakeBytes(d, BundleColours, 64);
  for (int v = 0; v < 8; v++) memcpy(out + v * pitch, values + 8 * v, 8);
}

void ReadIntra(PlaneDecoder& d, int16_t coefficients[64], uint32_t* q) {
  coefficients[0] = TakeDc(d, BundleIntraDC);
  ReadCoefficients(d.bits, coefficients);
  *q = BitRead(d.bits, 4);
}

// ---- ScaledBlock ----------------------------------------------------------------------------

// Writes the 8x8 pixels as 2x2 squares, keeping to the plane.
void WriteDoubled(PlaneDecoder& d, uint32_t x, uint32_t y, const uint8_t* half) {
  if (x + 16 <= d.width && y + 16 <= d.height) {
    VideoKernel.doubled(half, d.dst + (size_t)y * d.pitch + x, d.pitch);
    return;
  }
  uint32_t w = d.width - x < 16 ? d.width - x : 16;
  uint32_t h = d.height - y < 16 ? d.height - y : 16;
  for (uint32_t i = 0; i < h; i++) {
    uint8_t* row = d.dst + (size_t)(y + i) * d.pitch + x;
    const uint8_t* src = half + 8 * (i / 2);
    for (uint32_t j = 0; j < w; j++) row[j] = src[j / 2];
  }
}

void DecodeScaled(PlaneDecoder& d, uint32_t x, uint32_t y) {
  uint32_t subType = TakeByte(d, BundleSubBlockTypes);
  bool inside = x + 16 <= d.width && y + 16 <= d.height;
  if (!inside) d.bits.damaged = true;
  uint8_t half[64];
  switch (subType) {
    case RunBlock:
      DecodeRunPixels(d, half, 8);
      break;
    case FillBlock:
      DecodeFillPixels(d, half, 8);
      break;
    case PatternBlock:
      DecodePatternPixels(d, half, 8);
      break;
    case RawBlock:
      DecodeRawPixels(d, half, 8);
      break;
    case IntraBlock: {
      int16_t coefficients[64];
      uint32_t q;
      ReadIntra(d, coefficients, &q);
      if (inside) {
        InverseDctDoubled(coefficients, q, d.dst + (size_t)y * d.pitch + x, d.pitch);
        return;
      }
      InverseDctPixels(coefficients, IntraDequant.d[q], half);
      break;
    }
    default:
      return;  // any other sub-type writes nothing
  }
  WriteDoubled(d, x, y, half);
}

// The block whose top-left pixel is (x, y); returns the pixels of width it covered. Inlined into
// the row loop, so that a block costs no call and the decoder's fields stay in registers from
// block to block.
__attribute__((always_inline)) inline uint32_t DecodeOneBlock(PlaneDecoder& d, uint32_t type, uint32_t x, uint32_t y) {
  uint32_t column = x / 8, row = y / 8;
  uint8_t* out = d.dst + (size_t)y * d.pitch + x;
  switch (type) {
    case SkipBlock:
      if (d.ref != d.dst) Copy8x8(out, d.pitch, d.ref + (size_t)y * d.pitch + x, d.pitch);
      return 8;
    case ScaledBlock:
      // The block row above wrote the whole 16x16 area when this is the area's lower half.
      if ((row & 1) == 0) DecodeScaled(d, x, y);
      MarkDirty(d, column, row);
      if ((x + 8) < d.width) MarkDirty(d, column + 1, row);
      return 16;
    case MotionBlock:
      Copy8x8(out, d.pitch, PredictionBlock(d, x, y), d.pitch);
      break;
    case RunBlock:
      DecodeRunPixels(d, out, d.pitch);
      break;
    case ResidueBlock: {
      uint8_t prediction[64];
      CopyPrediction(d, x, y, prediction);
      int8_t residue[64];
      ReadResidue(d.bits, residue, BitRead(d.bits, 7));
      for (int v = 0; v < 8; v++)
        for (int u = 0; u < 8; u++)
          out[v * d.pitch + u] = (uint8_t)(prediction[8 * v + u] + (uint8_t)residue[8 * v + u]);
      break;
    }
    case IntraBlock: {
      int16_t coefficients[64];
      uint32_t q;
      ReadIntra(d, coefficients, &q);
      InverseDctWrite(coefficients, q, out, d.pitch);
      break;
    }
    case FillBlock:
      DecodeFillPixels(d, out, d.pitch);
      break;
    case InterBlock: {
      uint8_t prediction[64];
      CopyPrediction(d, x, y, prediction);
      int16_t coefficients[64];
      coefficients[0] = TakeDc(d, BundleInterDC);
      ReadCoefficients(d.bits, coefficients);
      InverseDctAdd(coefficients, BitRead(d.bits, 4), out, d.pitch, prediction, 8);
      break;
    }
    case PatternBlock:
      DecodePatternPixels(d, out, d.pitch);
      break;
    case RawBlock:
      DecodeRawPixels(d, out, d.pitch);
      break;
    default:
      return 8;  // 10 and 11 (and 12 to 15 from a damaged fill) write and mark nothing
  }
  MarkDirty(d, column, row);
  return 8;
}

}  // namespace

void DecodeBlockRow(PlaneDecoder& d, uint32_t y) {
  Bundle& types = d.bundles.bundle[BundleBlockTypes];
  for (uint32_t x = 0; x < d.width;) {
    uint32_t type = 0;  // a missing value counts as a SkipBlock
    if (BundleLeft(types) > 0) {
      type = types.buffer[types.position++];
    } else {
      d.bits.damaged = true;
    }
    if (type == SkipBlock) {
      // Skipped blocks come in long runs at low rates: a run's rows are copied whole.
      uint32_t end = x + 8;
      while (end < d.width && BundleLeft(types) > 0 && types.buffer[types.position] == SkipBlock) {
        types.position++;
        end += 8;
      }
      if (d.ref != d.dst)
        for (uint32_t v = 0; v < 8; v++)
          memcpy(d.dst + (size_t)(y + v) * d.pitch + x, d.ref + (size_t)(y + v) * d.pitch + x,
                 end - x);
      x = end;
      continue;
    }
    x += DecodeOneBlock(d, type, x, y);
  }
}
