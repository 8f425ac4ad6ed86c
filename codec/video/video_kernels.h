// The pixel kernels of the video decoder, in one table of function pointers chosen once from the
// processor's features. Every variant gives the same bytes as the plain one (a test holds them to
// it), so the choice changes speed only.
#pragma once
#include <stddef.h>
#include <stdint.h>

struct VideoKernels {
  // The inverse DCT with its dequantiser table: the 64 pixels (row-major), the 8x8 result
  // written, prediction + result written (the prediction an 8x8 block of its own pitch), and
  // each result pixel written as a 2x2 square.
  void (*idctPixels)(const int16_t coefficients[64], const int32_t dequant[64], uint8_t out[64]);
  void (*idctWrite)(const int16_t coefficients[64], const int32_t dequant[64], uint8_t* dst,
                    size_t pitch);
  void (*idctAdd)(const int16_t coefficients[64], const int32_t dequant[64], uint8_t* dst,
                  size_t pitch, const uint8_t* prediction, size_t predictionPitch);
  void (*idctDoubled)(const int16_t coefficients[64], const int32_t dequant[64], uint8_t* dst,
                      size_t pitch);
  // An 8x8 block of pixels (rows 8 bytes apart) written with each pixel as a 2x2 square.
  void (*doubled)(const uint8_t half[64], uint8_t* dst, size_t pitch);
  // The sum of absolute differences of prediction + result (64 bytes each, modulo 256) against
  // target: the encoder's error of a candidate, without storing the block.
  uint32_t (*idctAddSad)(const int16_t coefficients[64], const int32_t dequant[64],
                         const uint8_t prediction[64], const uint8_t target[64]);
};

enum VideoKernelVariant { VideoKernelsPlain, VideoKernelsSse2, kVideoKernelVariants };

// The table in use: the plain kernels until start-up has looked at the processor.
extern VideoKernels VideoKernel;

// A variant's table, null when this build lacks it; for tests and benchmarks.
const VideoKernels* VideoKernelsOf(VideoKernelVariant variant);

// The kernels of each variant, beside their plain references.
void IdctPixelsPlain(const int16_t coefficients[64], const int32_t dequant[64], uint8_t out[64]);
void IdctWritePlain(const int16_t coefficients[64], const int32_t dequant[64], uint8_t* dst,
                    size_t pitch);
void IdctAddPlain(const int16_t coefficients[64], const int32_t dequant[64], uint8_t* dst,
                  size_t pitch, const uint8_t* prediction, size_t predictionPitch);
void IdctDoubledPlain(const int16_t coefficients[64], const int32_t dequant[64], uint8_t* dst,
                      size_t pitch);

void DoubledPlain(const uint8_t half[64], uint8_t* dst, size_t pitch);
uint32_t IdctAddSadPlain(const int16_t coefficients[64], const int32_t dequant[64],
                         const uint8_t prediction[64], const uint8_t target[64]);

void IdctPixelsSse2(const int16_t coefficients[64], const int32_t dequant[64], uint8_t out[64]);
void IdctWriteSse2(const int16_t coefficients[64], const int32_t dequant[64], uint8_t* dst,
                   size_t pitch);
void IdctAddSse2(const int16_t coefficients[64], const int32_t dequant[64], uint8_t* dst,
                 size_t pitch, const uint8_t* prediction, size_t predictionPitch);
void IdctDoubledSse2(const int16_t coefficients[64], const int32_t dequant[64], uint8_t* dst,
                     size_t pitch);
void DoubledSse2(const uint8_t half[64], uint8_t* dst, size_t pitch);
uint32_t IdctAddSadSse2(const int16_t coefficients[64], const int32_t dequant[64],
                        const uint8_t prediction[64], const uint8_t target[64]);
