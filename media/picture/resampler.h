// The separable two-pass resampler of the graphics input: contribution lists (source index and
// weight for every output column and row) built once for a pair of sizes and a kernel, then
// applied frame after frame. Output is always 0xAARRGGBB with all four channels filtered.
#ifndef MEDIA_PICTURE_RESAMPLER_H
#define MEDIA_PICTURE_RESAMPLER_H

#include <stdint.h>

#include "media/picture/pixel_fetch.h"

enum ResampleKernel { kKernelMitchell = 0, kKernelTriangle = 1, kKernelBox = 2 };

// One axis: per output position its tap count, then taps (source index, weight) in rows of
// `taps`.
struct ResamplerAxis {
  uint32_t outputs;
  uint32_t taps;
  uint32_t* count;
  int32_t* index;
  double* weight;
};

struct Resampler {
  uint32_t targetWidth, targetHeight;
  uint32_t sourceWidth, sourceHeight;
  uint32_t kernel;
  ResamplerAxis horizontal;
  ResamplerAxis vertical;
  double* column;  // four doubles (A, R, G, B) per source row
};

// Null when memory runs out (everything allocated so far is freed), or for a size of 0.
Resampler* ResamplerCreate(uint32_t kernel, uint32_t targetWidth, uint32_t targetHeight,
                           uint32_t sourceWidth, uint32_t sourceHeight);
void ResamplerApply(Resampler* r, uint8_t* out, int32_t outPitch, const PixelSource& source);
void ResamplerFree(Resampler* r);

// The kernel's value at distance x, and its support.
double ResampleKernelValue(uint32_t kernel, double x);
double ResampleKernelSupport(uint32_t kernel);

// A filtered value as a byte: 0 at or below 0, 255 from 254.5, else rounded to nearest.
inline uint32_t ResampleToByte(double v) {
  if (v <= 0) return 0;
  if (v >= 254.5) return 255;
  return (uint32_t)(v + 0.5);
}

#endif
