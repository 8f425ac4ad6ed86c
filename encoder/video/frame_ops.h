// The per-frame passes over whole rows and planes, outside the block analysis: the BGRA
// conversion's rows, the complexity estimate's count of changed bytes and the colour cost's
// count. Each comes as a plain
// version, an SSE2 twin and an AVX2 one behind the encoder's kernel table (block_ops.h); all
// give the same bytes and counts for every input.
#pragma once
#include <stddef.h>
#include <stdint.h>

// Y of one pixel: studio-range luminance (16 to 234) from blue, green and red.
inline uint8_t LumaOf(uint32_t b, uint32_t g, uint32_t r) {
  return (uint8_t)(((100 * b + 516 * g + 263 * r) >> 10) + 16);
}

// Cr and Cb of one 2x2 group from its sums; the division truncates toward zero and the result
// is kept modulo 256 (it stays within 16 to 240 for sums of four bytes).
inline uint8_t ChromaOf(int32_t a, int32_t b, int32_t c) {
  return (uint8_t)((a - b - c) / 4096 + 128);
}

void PlainLumaRow(const uint8_t* bgra, uint32_t w, uint8_t* y);
void PlainAlphaRow(const uint8_t* bgra, uint32_t w, uint8_t* alpha);
void PlainChromaRow(const uint8_t* top, const uint8_t* bottom, uint32_t w, uint8_t* cr,
                    uint8_t* cb);
uint32_t PlainCountChanged(const uint8_t* p, const uint8_t* previous, size_t n,
                           uint32_t threshold, uint32_t histogram[256]);
// The colour cost's count (the table's countColours), byte by byte; the SIMD twins take from it
// the plane's first byte (which has none before it) and the bytes short of a step at the end.
uint32_t PlainCountColours(const uint8_t* plane, const uint8_t* reference, size_t from, size_t to,
                           uint32_t histogram[256]);

void Sse2LumaRow(const uint8_t* bgra, uint32_t w, uint8_t* y);
void Sse2AlphaRow(const uint8_t* bgra, uint32_t w, uint8_t* alpha);
void Sse2ChromaRow(const uint8_t* top, const uint8_t* bottom, uint32_t w, uint8_t* cr,
                   uint8_t* cb);
uint32_t Sse2CountChanged(const uint8_t* p, const uint8_t* previous, size_t n,
                          uint32_t threshold, uint32_t histogram[256]);
uint32_t Sse2CountColours(const uint8_t* plane, const uint8_t* reference, size_t from, size_t to,
                          uint32_t histogram[256]);

// The AVX2 twins (frame_ops_avx2.cpp), which only the AVX2 table may call.
void Avx2LumaRow(const uint8_t* bgra, uint32_t w, uint8_t* y);
void Avx2AlphaRow(const uint8_t* bgra, uint32_t w, uint8_t* alpha);
void Avx2ChromaRow(const uint8_t* top, const uint8_t* bottom, uint32_t w, uint8_t* cr,
                   uint8_t* cb);
uint32_t Avx2CountChanged(const uint8_t* p, const uint8_t* previous, size_t n,
                          uint32_t threshold, uint32_t histogram[256]);
uint32_t Avx2CountColours(const uint8_t* plane, const uint8_t* reference, size_t from, size_t to,
                          uint32_t histogram[256]);

// Chroma of groups [from, to) of a row pair of w pixels, one group at a time (a last odd
// column counts twice); the SSE2 twin finishes its rows with it.
inline void ChromaGroups(const uint8_t* top, const uint8_t* bottom, uint32_t w, uint32_t from,
                         uint32_t to, uint8_t* cr, uint8_t* cb) {
  for (uint32_t i = from; i < to; i++) {
    uint32_t x0 = 8 * i, x1 = 2 * i + 1 < w ? x0 + 4 : x0;
    int32_t b4 = top[x0] + top[x1] + bottom[x0] + bottom[x1];
    int32_t g4 = top[x0 + 1] + top[x1 + 1] + bottom[x0 + 1] + bottom[x1 + 1];
    int32_t r4 = top[x0 + 2] + top[x1 + 2] + bottom[x0 + 2] + bottom[x1 + 2];
    cr[i] = ChromaOf(450 * r4, 377 * g4, 73 * b4);
    cb[i] = ChromaOf(450 * b4, 298 * g4, 152 * r4);
  }
}

// The bytes of p[from, to) that differ from previous by more than threshold, one at a time.
inline uint32_t CountChangedBytes(const uint8_t* p, const uint8_t* previous, size_t from,
                                  size_t to, uint32_t threshold, uint32_t histogram[256]) {
  uint32_t total = 0;
  for (size_t i = from; i < to; i++) {
    int d = (int)p[i] - (int)previous[i];
    if ((uint32_t)(d < 0 ? -d : d) > threshold) {
      histogram[p[i]]++;
      total++;
    }
  }
  return total;
}
