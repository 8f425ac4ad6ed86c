/*
 * Scales an image by weighted sums of source pixels, first across and then down. ResamplerCreate
 * works out the weights of both axes, ResamplerApply picks the fetcher for the source's depth and
 * may run for many frames, and ResamplerFree releases everything. Apply finishes one output column
 * at a time, passing it through the column buffer inside the Resampler, so one Resampler must not
 * serve two calls at once.
 */
#include "media/picture/resampler.h"

#include <math.h>
#include <string.h>

#include "include/qelutil.h"

namespace {

// Sizes of the tables in 64 bits; a size that does not fit an allocation is refused.
bool BlockSize(uint64_t bytes, uint32_t* out) {
  if (bytes == 0 || bytes >= 0xFFFFFFF0ull) return false;
  *out = (uint32_t)bytes;
  return true;
}

// Position j mirrored into 0..m-1 without repeating the edge.
int32_t Mirror(int64_t j, int64_t m) {
  // With m = 5, position -1 reads 1 and -2 reads 2, while 5 reads 3 and 6 reads 2. The remainder
  // keeps even far positions in range, and m = 1 gives 0 throughout.
  if (j < 0) return (int32_t)((-j) % m);
  if (j >= m) return (int32_t)(m - 1 - ((j - m + 1) % m));
  return (int32_t)j;
}

bool BuildAxis(ResamplerAxis* a, uint32_t kernel, uint32_t n, uint32_t m) {
  // The scale maps the first and last outputs onto the first and last source pixels: 5 outputs
  // from 3 pixels give g = 2 and centres 0, 0.5, 1, 1.5, 2. A size of 1 would make this formula
  // zero or divide by zero, so the plain ratio is used.
  double g = (n == 1 || m == 1) ? (double)n / m : (double)(n - 1) / (double)(m - 1);
  double step = 1.0 / g;
  double s = ResampleKernelSupport(kernel);
  bool enlarge = g >= 1.0;
  // When reducing, the kernel is stretched to cover all the source pixels that merge into one
  // output. Mitchell at g = 0.5 has support 4 and needs 9 taps; enlarging needs 5.
  double support = enlarge ? s : s / g;
  double taps = enlarge ? floor(2 * s + 1 + 0.5) : ceil(2 * support + 1);
  if (taps > 1e6) return false;  // a reduction no picture size can need
  a->outputs = n;
  a->taps = (uint32_t)taps;
  uint64_t cells = (uint64_t)n * a->taps;
  uint32_t bytes;
  if (!BlockSize((uint64_t)n * 4 + cells * 4 + cells * 8 + 8, &bytes)) return false;
  uint8_t* block = (uint8_t*)qelmalloc(bytes);
  if (!block) return false;
  a->weight = (double*)block;  // doubles first: the block is aligned for them
  a->index = (int32_t*)(block + cells * 8);
  a->count = (uint32_t*)(block + cells * 12);
  for (uint32_t i = 0; i < n; i++) {
    double c = i * step;
    int64_t lo = (int64_t)ceil(c - support), hi = (int64_t)floor(c + support);
    double* w = a->weight + (uint64_t)i * a->taps;
    int32_t* idx = a->index + (uint64_t)i * a->taps;
    uint32_t k = 0;
    double sum = 0;
    for (int64_t j = lo; j <= hi && k < a->taps; j++, k++) {
      double v = enlarge ? ResampleKernelValue(kernel, c - (double)j)
                         : g * ResampleKernelValue(kernel, g * (c - (double)j));
      w[k] = v;
      idx[k] = Mirror(j, m);
      sum += v;
    }
    // Dividing by the sum makes the weights add up to 1, so flat areas keep their value. A zero
    // sum is left alone to avoid dividing by it.
    if (sum != 0)
      for (uint32_t t = 0; t < k; t++) w[t] /= sum;
    a->count[i] = k;
  }
  return true;
}

// The weight pointer is the start of the block that also holds index and count, so this one call
// frees all three.
void FreeAxis(ResamplerAxis* a) {
  if (a->weight) qelfree(a->weight);
  a->weight = nullptr;
}

// Later columns still read the source after earlier ones are written, so out must not overlap it.
template <class Fetch>
void Apply(Resampler* r, uint8_t* out, int32_t outPitch, const PixelSource& src, Fetch fetch) {
  const ResamplerAxis& h = r->horizontal;
  const ResamplerAxis& v = r->vertical;
  double* col = r->column;
  for (uint32_t x = 0; x < r->targetWidth; x++) {
    const double* w = h.weight + (uint64_t)x * h.taps;
    const int32_t* idx = h.index + (uint64_t)x * h.taps;
    uint32_t n = h.count[x];
    for (uint32_t y = 0; y < r->sourceHeight; y++) {
      const uint8_t* row = SourceRow(src, y);
      double sa = 0, sr = 0, sg = 0, sb = 0;
      for (uint32_t k = 0; k < n; k++) {
        uint32_t p = fetch(row, (uint32_t)idx[k], src.palette);
        double wk = w[k];
        sa += wk * (double)(p >> 24);
        sr += wk * (double)((p >> 16) & 255);
        sg += wk * (double)((p >> 8) & 255);
        sb += wk * (double)(p & 255);
      }
      // The sums stay unrounded between the passes, so rounding happens just once, at the end.
      double* c = col + (uint64_t)y * 4;
      c[0] = sa;
      c[1] = sr;
      c[2] = sg;
      c[3] = sb;
    }
    for (uint32_t y = 0; y < r->targetHeight; y++) {
      const double* vw = v.weight + (uint64_t)y * v.taps;
      const int32_t* vi = v.index + (uint64_t)y * v.taps;
      double sa = 0, sr = 0, sg = 0, sb = 0;
      for (uint32_t k = 0; k < v.count[y]; k++) {
        const double* c = col + (uint64_t)vi[k] * 4;
        sa += vw[k] * c[0];
        sr += vw[k] * c[1];
        sg += vw[k] * c[2];
        sb += vw[k] * c[3];
      }
      // Mitchell has negative weights between its centre and its edge, so a sum can leave 0 to 255
      // near sharp edges; ResampleToByte clamps it.
      uint32_t p = ResampleToByte(sa) << 24 | ResampleToByte(sr) << 16 |
                   ResampleToByte(sg) << 8 | ResampleToByte(sb);
      StorePixel32(out + (intptr_t)outPitch * (intptr_t)y, x, p);
    }
  }
}

}  // namespace

double ResampleKernelSupport(uint32_t kernel) {
  return kernel == kKernelTriangle ? 1.0 : kernel == kKernelBox ? 0.5 : 2.0;
}

double ResampleKernelValue(uint32_t kernel, double x) {
  double a = fabs(x);
  switch (kernel) {
    case kKernelTriangle:
      return a < 1 ? 1 - a : 0;
    case kKernelBox:
      // One end is open so that a point midway between two pixels takes one of them: at 1.5, pixel
      // 1 counts and pixel 2 does not.
      return (x > -0.5 && x <= 0.5) ? 1 : 0;
    default:  // Mitchell-Netravali, B = C = 1/3
      // The two pieces meet at distance 1, where both give 1/18, and the second reaches 0 at 2.
      if (a < 1) return (7.0 / 6.0) * a * a * a - 2 * a * a + 8.0 / 9.0;
      if (a < 2) return -(7.0 / 18.0) * a * a * a + 2 * a * a - (10.0 / 3.0) * a + 16.0 / 9.0;
      return 0;
  }
}

Resampler* ResamplerCreate(uint32_t kernel, uint32_t targetWidth, uint32_t targetHeight,
                           uint32_t sourceWidth, uint32_t sourceHeight) {
  if (!targetWidth || !targetHeight || !sourceWidth || !sourceHeight) return nullptr;
  if (kernel > kKernelBox) kernel = kKernelMitchell;
  uint32_t bytes;
  // The header is rounded up to a multiple of 32 so that the doubles behind it are aligned; each
  // source row then takes 32 bytes.
  uint64_t header = (sizeof(Resampler) + 31) & ~31ull;
  if (!BlockSize(header + (uint64_t)sourceHeight * 32, &bytes)) return nullptr;
  Resampler* r = (Resampler*)qelmalloc(bytes);
  if (!r) return nullptr;
  // The null weight pointers this leaves let ResamplerFree skip an axis that was never built, so
  // it must come before BuildAxis.
  memset(r, 0, sizeof *r);
  r->targetWidth = targetWidth;
  r->targetHeight = targetHeight;
  r->sourceWidth = sourceWidth;
  r->sourceHeight = sourceHeight;
  r->kernel = kernel;
  r->column = (double*)((uint8_t*)r + header);
  if (!BuildAxis(&r->horizontal, kernel, targetWidth, sourceWidth) ||
      !BuildAxis(&r->vertical, kernel, targetHeight, sourceHeight)) {
    ResamplerFree(r);
    return nullptr;
  }
  return r;
}

void ResamplerApply(Resampler* r, uint8_t* out, int32_t outPitch, const PixelSource& source) {
  // The sizes are not checked here: the source must cover the width and height given to
  // ResamplerCreate, and out the target size.
  if (!r || !out || !source.pixels) return;
  WithFetcher(source.depth, [&](auto fetch) { Apply(r, out, outPitch, source, fetch); });
}

void ResamplerFree(Resampler* r) {
  if (!r) return;
  // The axis blocks go first, because their pointers live in the record freed last.
  FreeAxis(&r->horizontal);
  FreeAxis(&r->vertical);
  qelfree(r);
}
