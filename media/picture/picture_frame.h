// The part of the graphics input's record that the picture filters work on: the frame image in
// its depth, the two work images the stages write in turn, the resamplers and the clip window.
// The input record (a later definition) embeds this record.
#ifndef MEDIA_PICTURE_PICTURE_FRAME_H
#define MEDIA_PICTURE_PICTURE_FRAME_H

#include <stdint.h>

#include "media/picture/resampler.h"
#include "media/switches/gfile_settings.h"

// De-interlace modes: 1 keep even lines, 2 keep odd lines, 8 added for blending.
const uint32_t kDeinterlaceEven = 1;
const uint32_t kDeinterlaceOdd = 2;
const uint32_t kDeinterlaceBlend = 8;

struct GFilePicture {
  uint32_t sourceWidth, sourceHeight;
  uint32_t scaledWidth, scaledHeight;
  uint32_t kernel;             // ResampleKernel
  Resampler* resamplers[2];    // first and second, null when not needed
  uint32_t deinterlaceMode;
  uint8_t* workImages[2];      // scaled width x scaled height x 4 + 4 bytes, made on first need
  const uint8_t* workImageStart;  // first pixel of the current frame's image
  uint32_t frameDepth;         // 8, 16 (5-5-5), 24 or 32
  const uint8_t* sourcePixels; // first pixel of the clip window in the current image
  int32_t sourcePitch;         // bytes per row of the current image
  uint32_t clipSourceX, clipSourceY;
  uint32_t copyWidth, copyHeight;
  uint32_t halftoneMode;       // 0 automatic, 1 always, 2 never
  uint32_t trueColourOutput;   // 0: the output is 8-bit palette indexes
  uint32_t sourceFrames;
  const uint8_t* sourcePalette;  // 768 bytes R, G, B for 8-bit frames
};

// Points the record at a new source frame: its first pixel, pitch and depth.
void PictureSetFrame(GFilePicture* p, const uint8_t* pixels, int32_t pitch, uint32_t depth);

// Runs the filter chain over the current frame. False when a work image or a resampler could not
// be allocated (the frame is then left as it was).
bool PictureFilter(GFilePicture* p, const GFileFilterSettings& settings);

// Frees the work images and resamplers.
void PictureFree(GFilePicture* p);

// The stages, each from the current image into the image given (32-bit, pitch = width x 4).
// Exposed for tests and benchmarks.
void DeinterlaceImage(uint8_t* out, const PixelSource& src, uint32_t width, uint32_t height,
                      uint32_t mode);
void PointStagesImage(uint8_t* out, const PixelSource& src, uint32_t width, uint32_t height,
                      const GFileFilterSettings& s);
void DenoiseImage(uint8_t* out, const PixelSource& src, uint32_t width, uint32_t height);
uint32_t Median9(const uint32_t* pixels, uint32_t shift);

// The vertical and horizontal smoothing that scaling leaves (1/256 percent each), and the
// intermediate size they give; exposed for tests.
void SmoothingPlan(const GFilePicture* p, uint32_t smoothing, uint32_t* h, uint32_t* v,
                   uint32_t* midWidth, uint32_t* midHeight);

#endif
