// Building the YUV tables: the colour part once per process, the packing part per SurfaceType.
#include "display/yuv_tables.h"

#include <string.h>

#include "display/timestamp_counter.h"

// Fills one shared set of lookup tables, g_yuv, so that colour conversion needs lookups and
// additions in place of multiplications. YUV_init builds the colour part on its first call and
// refills the packing part when the type differs from the last one built. YuvSelectChromaSet
// switches the working chroma tables between straight and exchanged order, reading from the master
// copy. YUV_init has to run first, because the tables are zero until then and building the colour
// part puts the working set back to straight order.
YuvTables g_yuv = {};

namespace {

// Truncation toward zero, as the Q15 products are specified (C++ division truncates).
int32_t Q15(int32_t coefficient, int32_t delta) { return coefficient * delta / 32768; }

uint32_t Packed(int32_t v) { return ((uint32_t)v & 0xFFFF) * 0x10001u; }

// The early returns also keep the unsigned k - 16 from wrapping. Levels in between are stretched
// and truncated: 126 gives 255 * 110 / 219 = 128.
int32_t GreyLevel(uint32_t k) {
  if (k <= 16) return 0;
  if (k >= 235) return 255;
  return (int32_t)(255 * (k - 16) / 219);
}

void BuildColourTables(YuvTables& t) {
  for (int v = 0; v < 256; v++) {
    int32_t c = v < 16 ? 16 : (v > 235 ? 235 : v);
    t.luma[v] = ((c - 16) * 38154) >> 15;
    t.lumaByteOffset[v] = 4 * t.luma[v];
    ChromaSet& s = t.working;
    s.cbToBlue[v] = Q15(66101, v - 128);
    // Both green tables reverse the difference, so their negative weight is already in the entry
    // and they are added like the others: 255 gives 26639 * -127 / 32768 = -103.
    s.crToGreen[v] = Q15(26639, 128 - v);
    s.cbToGreen[v] = Q15(12837, 128 - v);
    s.crToRed[v] = Q15(52299, v - 128);
    s.cbToBluePacked[v] = Packed(s.cbToBlue[v]);
    s.crToGreenPacked[v] = Packed(s.crToGreen[v]);
    s.cbToGreenPacked[v] = Packed(s.cbToGreen[v]);
    s.crToRedPacked[v] = Packed(s.crToRed[v]);
    t.alpha4444[v] = (uint16_t)((v & 0xF0) << 8);
    // The grey of the 32-bit layouts does not depend on the packing type, so it is ready even
    // for callers whose only initialisation was YUV_init(-1).
    uint32_t g = (uint32_t)GreyLevel((uint32_t)v);
    t.grey32[v] = g | g << 8 | g << 16;
  }
  for (int i = 0; i < kClampSize; i++) {
    int32_t s = i - kClampBase;
    t.clamp[i] = (uint8_t)(s < 0 ? 0 : (s > 255 ? 255 : s));
  }
  // Needs luma and clamp filled first. The pointers lead into this same structure, so a byte copy
  // of it would still refer to the clamp table here.
  for (int v = 0; v < 256; v++) t.lumaClamp[v] = &t.clamp[kClampBase + t.luma[v]];
  t.master = t.working;
  t.exchanged = false;
}

struct PackingLayout {
  uint32_t wL, wM, sM, wH, sH;
  uint16_t greyMultiplier, greyScale, greyPivot;
};

const PackingLayout kPacking[6] = {
    {4, 4, 4, 4, 8, 0x0111, 4769, 0x7FF0},    // 7 Argb4444
    {5, 5, 5, 5, 10, 0x0421, 9538, 0x7FE0},   // 8 Argb1555
    {5, 5, 5, 5, 10, 0x0421, 9538, 0x7FE0},   // 9 Xrgb1555
    {5, 6, 5, 5, 11, 0x0841, 9538, 0x7FE0},   // 10 Rgb565
    {6, 5, 6, 5, 11, 0x0842, 9538, 0x7FE0},   // 11 Rgb556
    {6, 6, 6, 4, 12, 0x1104, 4769, 0x7FF0},   // 12 Rgb466
};

// value(k) = (k >> (8 - w)) << s; a width of 0 gives an empty field.
uint32_t FieldValue(uint32_t k, uint32_t w, uint32_t s) { return w ? (k >> (8 - w)) << s : 0; }

void BuildPackingTables(YuvTables& t, uint32_t type) {
  // A type outside 7 to 12 keeps this empty layout, which turns the field tables and the 16-bit
  // grey tables into zeros.
  PackingLayout p = {0, 0, 0, 0, 0, 0, 0, 0};
  if (type >= 7 && type <= 12) {
    p = kPacking[type - 7];
    t.greyMultiplier = (int16_t)p.greyMultiplier;
    t.greyScale = (int16_t)p.greyScale;
    t.greyPivot = (int16_t)p.greyPivot;
  }
  t.widthLow = p.wL;
  t.widthMid = p.wM;
  t.widthHigh = p.wH;
  t.shiftMid = p.sM;
  t.shiftHigh = p.sH;
  t.mmxShiftRight[0] = (uint16_t)(8 - p.wL);
  t.mmxShiftRight[1] = (uint16_t)(8 - p.wM);
  t.mmxShiftRight[2] = (uint16_t)(8 - p.wH);
  t.mmxShiftLeft[0] = 0;
  t.mmxShiftLeft[1] = (uint16_t)p.sM;
  t.mmxShiftLeft[2] = (uint16_t)p.sH;

  const uint32_t width[3] = {p.wL, p.wM, p.wH};
  const uint32_t shift[3] = {0, p.sM, p.sH};
  for (int f = 0; f < 3; f++) {
    uint32_t mask = width[f] ? ((1u << width[f]) - 1) << shift[f] : 0;
    for (int i = 0; i < kClampSize; i++) {
      int32_t s = i - kClampBase;
      uint32_t v = s < 0 ? 0 : (s > 255 ? mask : FieldValue((uint32_t)s, width[f], shift[f]));
      t.fieldPlain[f][i] = v;
      t.fieldShifted[f][i] = v << 16;
      t.fieldReplicated[f][i] = v * 0x10001u;
    }
  }
  // The last entry of each table lies above 255 and so holds the full field mask. Their union is
  // white with bits outside the fields left clear: 0xFFFF for Rgb565, 0x7FFF for Argb1555.
  uint32_t allMasks = t.fieldPlain[0][kClampSize - 1] | t.fieldPlain[1][kClampSize - 1] |
                      t.fieldPlain[2][kClampSize - 1];
  for (uint32_t k = 0; k < 256; k++) {
    uint32_t g = (uint32_t)GreyLevel(k);
    uint32_t v;
    if (k <= 16) v = 0;
    else if (k >= 235) v = allMasks;
    else v = FieldValue(g, p.wH, p.sH) | FieldValue(g, p.wM, p.sM) | FieldValue(g, p.wL, 0);
    t.grey16[k] = (uint16_t)v;
    t.grey16Pair[k] = v * 0x10001u;
  }
}

// Swaps the roles of Cb and Cr in all eight tables. The two sets must be distinct, since later
// copies read tables that earlier ones would have overwritten.
void CopyExchanged(ChromaSet& dst, const ChromaSet& src) {
  memcpy(dst.cbToBlue, src.crToRed, sizeof dst.cbToBlue);
  memcpy(dst.crToRed, src.cbToBlue, sizeof dst.crToRed);
  memcpy(dst.crToGreen, src.cbToGreen, sizeof dst.crToGreen);
  memcpy(dst.cbToGreen, src.crToGreen, sizeof dst.cbToGreen);
  memcpy(dst.cbToBluePacked, src.crToRedPacked, sizeof dst.cbToBluePacked);
  memcpy(dst.crToRedPacked, src.cbToBluePacked, sizeof dst.crToRedPacked);
  memcpy(dst.crToGreenPacked, src.cbToGreenPacked, sizeof dst.crToGreenPacked);
  memcpy(dst.cbToGreenPacked, src.crToGreenPacked, sizeof dst.cbToGreenPacked);
}

}  // namespace

extern "C" void QELAPI YUV_init(uint32_t type) {
  if (g_tscState == kTscNotProbed) ProbeTimeStampCounter();
  if (!g_yuv.colourBuilt) {
    BuildColourTables(g_yuv);
    // The zeroed structure would otherwise claim that type 0 is already built, and the comparison
    // below would skip it.
    g_yuv.builtType = -1;
    g_yuv.colourBuilt = true;
  }
  if (type == 0xFFFFFFFFu || (uint32_t)g_yuv.builtType == type) return;
  g_yuv.builtType = (int32_t)type;
  BuildPackingTables(g_yuv, type);
}

void YuvSelectChromaSet(bool exchanged) {
  if (exchanged == g_yuv.exchanged) return;
  // Both directions start from the master, so repeated switching cannot exchange an already
  // exchanged set.
  if (exchanged) CopyExchanged(g_yuv.working, g_yuv.master);
  else g_yuv.working = g_yuv.master;
  g_yuv.exchanged = exchanged;
}
