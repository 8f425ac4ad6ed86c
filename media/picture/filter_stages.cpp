// The stages after scaling: de-interlacing, the point operations (gamma, black clamp, contrast,
// brightness) and the 3 x 3 median.
#include <math.h>
#include <string.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "media/picture/picture_frame.h"

namespace {

inline uint32_t Avg2(uint32_t a, uint32_t b) {
  uint32_t r = 0;
  for (int s = 0; s < 32; s += 8) r |= (((a >> s & 255) + (b >> s & 255)) / 2) << s;
  return r;
}
inline uint32_t Mix31(uint32_t kept, uint32_t other) {
  uint32_t r = 0;
  for (int s = 0; s < 32; s += 8) r |= ((3 * (kept >> s & 255) + (other >> s & 255)) / 4) << s;
  return r;
}

template <class Fetch>
void FetchRow(uint32_t* out, const PixelSource& src, uint32_t y, uint32_t width, Fetch fetch) {
  const uint8_t* row = SourceRow(src, y);
  for (uint32_t x = 0; x < width; x++) out[x] = fetch(row, x, src.palette);
}

template <class Fetch>
void Deinterlace(uint8_t* out, const PixelSource& src, uint32_t w, uint32_t h, uint32_t mode,
                 Fetch fetch) {
  const bool odd = (mode & 7) == kDeinterlaceOdd;
  const bool blend = (mode & kDeinterlaceBlend) != 0;
  const uint32_t phase = odd ? 1 : 0;
  uint32_t* a = new uint32_t[(size_t)w * 3];
  uint32_t* b = a + w;
  uint32_t* tmp = b + w;
  // Kept line k (source line 2k + phase), mixed with its neighbour of the other field when
  // blending: the line below for even, above for odd; a last even line with no line below takes
  // the other-field line two lines higher.
  auto kept = [&](uint32_t* dst, uint32_t line) {
    FetchRow(dst, src, line, w, fetch);
    if (!blend) return;
    uint32_t other = odd ? line - 1 : (line + 1 < h ? line + 1 : line - 1);
    FetchRow(tmp, src, other, w, fetch);
    for (uint32_t x = 0; x < w; x++) dst[x] = Mix31(dst[x], tmp[x]);
  };
  auto put = [&](uint32_t y, const uint32_t* row) {
    uint8_t* d = out + (size_t)y * w * 4;
    for (uint32_t x = 0; x < w; x++) StorePixel32(d, x, row[x]);
  };
  uint32_t y = 0;
  kept(a, phase);
  for (;;) {
    put(y, a);  // output line 2k
    uint32_t next = 2 * (y / 2 + 1) + phase;
    if (y + 1 >= h) break;
    if (next >= h) {
      // No full pair left: the lines after it repeat the last line taken.
      for (uint32_t r = y + 1; r < h; r++) put(r, a);
      break;
    }
    kept(b, next);
    for (uint32_t x = 0; x < w; x++) tmp[x] = Avg2(a[x], b[x]);
    put(y + 1, tmp);
    uint32_t* t = a;
    a = b;
    b = t;
    y += 2;
    if (y >= h) break;
  }
  delete[] (a < b ? a : b);
}

}  // namespace

void DeinterlaceImage(uint8_t* out, const PixelSource& src, uint32_t width, uint32_t height,
                      uint32_t mode) {
  if (width == 0 || height < 2) return;
  WithFetcher(src.depth, [&](auto f) { Deinterlace(out, src, width, height, mode, f); });
}

void PointStagesImage(uint8_t* out, const PixelSource& src, uint32_t width, uint32_t height,
                      const GFileFilterSettings& s) {
  // The four point operations in their order, as one table per channel value; a pixel's black
  // clamp looks at all three channels after gamma, so it stays a test between the tables.
  uint8_t gamma[256], tone[256];
  const bool useGamma = fabs((double)s.gamma - 1.0) > 0.0001;
  for (int c = 0; c < 256; c++) {
    double v = c;
    if (useGamma) {
      v = 255.0 * pow(c / 255.0, (double)s.gamma);
      v = v != v ? 0 : v < 0 ? 0 : v > 255 ? 255 : floor(v + 0.5);
    }
    gamma[c] = (uint8_t)v;
    int32_t t = c;
    int32_t S = s.contrast < 0 ? 0 : s.contrast > 128 ? 128 : s.contrast;
    if (S) {
      if (t >= 255 - S) t = 255;
      else if (t <= S) t = 0;
      else t = (t - S) * 255 / (255 - 2 * S);
    }
    if (s.brightness != 100) {
      int64_t b = (int64_t)t * s.brightness / 100;
      t = (int32_t)(b < 0 ? 0 : b > 255 ? 255 : b);
    }
    tone[c] = (uint8_t)t;
  }
  const int32_t clamp = s.blackClamp;
  WithFetcher(src.depth, [&](auto fetch) {
    for (uint32_t y = 0; y < height; y++) {
      const uint8_t* row = SourceRow(src, y);
      uint8_t* d = out + (size_t)y * width * 4;
      for (uint32_t x = 0; x < width; x++) {
        uint32_t p = fetch(row, x, src.palette);
        uint32_t r = gamma[p >> 16 & 255], g = gamma[p >> 8 & 255], b = gamma[p & 255];
        if (clamp && (int32_t)r <= clamp && (int32_t)g <= clamp && (int32_t)b <= clamp)
          r = g = b = 0;
        StorePixel32(d, x, (p & 0xFF000000u) | (uint32_t)tone[r] << 16 |
                               (uint32_t)tone[g] << 8 | tone[b]);
      }
    }
  });
}

uint32_t Median9(const uint32_t* pixels, uint32_t shift) {
  // The five smallest of the nine bytes and five preset values 251 to 255, kept sorted.
  uint32_t low[5] = {251, 252, 253, 254, 255};
  for (int i = 0; i < 9; i++) {
    uint32_t v = pixels[i] >> shift & 255;
    if (v >= low[4]) continue;
    int k = 4;
    while (k > 0 && low[k - 1] > v) {
      low[k] = low[k - 1];
      k--;
    }
    low[k] = v;
    if (low[4] == 0) break;  // five zeros: nothing can lower the fifth value further
  }
  return low[4];
}

#if defined(__SSE2__)
// Median9 of every byte of four neighbouring pixels at once: the nine neighbourhoods sorted byte
// by byte (odd-even transposition, 9 rounds), then the fifth smallest of those nine together with
// 251..255 as min(v5, max(v4, 251), max(v3, 252), max(v2, 253), max(v1, 254), 255).
inline void Median4(uint8_t* d, const uint32_t* r0, const uint32_t* r1, const uint32_t* r2) {
  __m128i v[9];
  const uint32_t* rows[3] = {r0, r1, r2};
  for (int i = 0; i < 9; i++)
    v[i] = _mm_loadu_si128((const __m128i*)(rows[i / 3] + i % 3 - 1));
  for (int round = 0; round < 9; round++)
    for (int i = round & 1; i + 1 < 9; i += 2) {
      __m128i lo = _mm_min_epu8(v[i], v[i + 1]);
      v[i + 1] = _mm_max_epu8(v[i], v[i + 1]);
      v[i] = lo;
    }
  __m128i m = _mm_min_epu8(v[4], _mm_max_epu8(v[3], _mm_set1_epi8((char)251)));
  m = _mm_min_epu8(m, _mm_max_epu8(v[2], _mm_set1_epi8((char)252)));
  m = _mm_min_epu8(m, _mm_max_epu8(v[1], _mm_set1_epi8((char)253)));
  m = _mm_min_epu8(m, _mm_max_epu8(v[0], _mm_set1_epi8((char)254)));
  _mm_storeu_si128((__m128i*)d, m);  // every value is at most 255 already
}
#endif

void DenoiseImage(uint8_t* out, const PixelSource& src, uint32_t width, uint32_t height) {
  if (!width || !height) return;
  WithFetcher(src.depth, [&](auto fetch) {
    uint32_t* rows = new uint32_t[(size_t)width * 3];
    uint32_t* r[3] = {rows, rows + width, rows + 2 * width};
    FetchRow(r[1], src, 0, width, fetch);
    if (height > 1) FetchRow(r[2], src, 1, width, fetch);
    for (uint32_t y = 0; y < height; y++) {
      uint8_t* d = out + (size_t)y * width * 4;
      const uint32_t* cur = r[1];
      bool border = y == 0 || y + 1 == height;
      uint32_t x = 0;
#if defined(__SSE2__)
      if (!border && width > 2) {
        StorePixel32(d, 0, cur[0]);
        for (x = 1; x + 4 < width; x += 4) Median4(d + x * 4, r[0] + x, cur + x, r[2] + x);
      }
#endif
      for (; x < width; x++) {
        if (border || x == 0 || x + 1 == width) {
          StorePixel32(d, x, cur[x]);
          continue;
        }
        uint32_t n[9] = {r[0][x - 1], r[0][x], r[0][x + 1], cur[x - 1], cur[x],
                         cur[x + 1],  r[2][x - 1], r[2][x], r[2][x + 1]};
        StorePixel32(d, x, Median9(n, 24) << 24 | Median9(n, 16) << 16 | Median9(n, 8) << 8 |
                               Median9(n, 0));
      }
      uint32_t* t = r[0];
      r[0] = r[1];
      r[1] = r[2];
      r[2] = t;
      if (y + 2 < height) FetchRow(r[2], src, y + 2, width, fetch);
    }
    delete[] rows;
  });
}
