// The graphics input's record and what its pieces share: the layout the tools read in place
// (checked here for the 32-bit build), the kinds, the settings of the filter stages, and the
// internal calls between the open, the frame readers, the delivery and the close.
#ifndef MEDIA_GRAPHICS_GFILE_RECORD_H
#define MEDIA_GRAPHICS_GFILE_RECORD_H

#include <stddef.h>
#include <stdint.h>

#include "include/qelutil.h"
#include "media/switches/gfile_settings.h"

#if UINTPTR_MAX == 0xFFFFFFFFu
#define GFILE_AT(field, offset) static_assert(offsetof(GFileRecord, field) == offset, #field)
GFILE_AT(name, 0);
GFILE_AT(kindName, 128);
GFILE_AT(trueColour, 256);
GFILE_AT(readAlpha, 260);
GFILE_AT(kind, 264);
GFILE_AT(outputWidth, 268);
GFILE_AT(outputHeight, 272);
GFILE_AT(sourceWidth, 276);
GFILE_AT(sourceHeight, 280);
GFILE_AT(hasSound, 284);
GFILE_AT(hasAlpha, 288);
GFILE_AT(flags, 292);
GFILE_AT(framePeriod, 296);
GFILE_AT(adjustedNumerator, 300);
GFILE_AT(adjustedDenominator, 304);
GFILE_AT(forcedNumerator, 308);
GFILE_AT(forcedDenominator, 312);
GFILE_AT(sourceNumerator, 316);
GFILE_AT(sourceDenominator, 320);
GFILE_AT(sourceFrames, 324);
GFILE_AT(sourceFramesRead, 328);
GFILE_AT(outputFrames, 332);
GFILE_AT(outputFramesDelivered, 336);
GFILE_AT(scaledWidth, 340);
GFILE_AT(scaledHeight, 344);
GFILE_AT(widthRequest, 348);
GFILE_AT(heightRequest, 352);
GFILE_AT(resamplers, 356);
GFILE_AT(kernel, 364);
GFILE_AT(workImages, 368);
GFILE_AT(workImageStart, 376);
GFILE_AT(depth, 380);
GFILE_AT(frameDepth, 384);
GFILE_AT(inputDepth, 388);
GFILE_AT(outputBuffer, 392);
GFILE_AT(outputPitch, 396);
GFILE_AT(frameBytes, 400);
GFILE_AT(inputSizeLow, 404);
GFILE_AT(inputSizeHigh, 408);
GFILE_AT(totalSourceFrames, 412);
GFILE_AT(outputPalette, 416);
GFILE_AT(reserved1184, 1184);
GFILE_AT(finished, 1188);
GFILE_AT(clipSourceX, 1192);
GFILE_AT(clipSourceY, 1196);
GFILE_AT(clipXRequest, 1200);
GFILE_AT(clipYRequest, 1204);
GFILE_AT(copyWidth, 1208);
GFILE_AT(copyHeight, 1212);
GFILE_AT(rightMargin, 1216);
GFILE_AT(bottomMargin, 1220);
GFILE_AT(leftMargin, 1224);
GFILE_AT(topMargin, 1228);
GFILE_AT(paletteMade, 1232);
GFILE_AT(sourcePalette, 1236);
// The private fields keep the order the tools' older builds allocated them in.
GFILE_AT(reserved2004, 2004);
GFILE_AT(remapTable, 2008);
GFILE_AT(callback, 2036);
GFILE_AT(trackFormats, 2044);
GFILE_AT(paletteFile, 2116);
GFILE_AT(statusPrefix, 2244);
GFILE_AT(sequence, 2296);
GFILE_AT(extra, 2432);
GFILE_AT(sourcePalettePointer, 2448);
GFILE_AT(quickTime, 2492);
GFILE_AT(movie, 2528);
GFILE_AT(trackIds, 2536);
GFILE_AT(repeatedLine, 2580);
GFILE_AT(rateArguments, 2844);
GFILE_AT(stillDescriptor, 2860);
GFILE_AT(alphaDescriptor, 2904);
static_assert(sizeof(GFileRecord) == 2948, "GFileRecord is 2948 bytes");
#undef GFILE_AT
#endif

// Reports a formatted text through the record's callback; returns the result's low byte (0 when
// there is no callback).
uint32_t GFileReport(GFileRecord* r, int32_t kind, const char* format, ...);
// The same for a callback without a record.
uint32_t GFileReportTo(StatusCallback callback, int32_t kind, const char* format, ...);

// The input's size in bytes as one 64-bit value.
inline uint64_t GFileInputSize(const GFileRecord* r) {
  return (uint64_t)r->inputSizeHigh << 32 | r->inputSizeLow;
}
inline void GFileSetInputSize(GFileRecord* r, uint64_t size) {
  r->inputSizeLow = (uint32_t)size;
  r->inputSizeHigh = (uint32_t)(size >> 32);
}

// Bounded copy of a name into one of the record's text fields; false (nothing copied) when it
// does not fit whole.
bool GFileCopyName(char* out, size_t outSize, const char* name);
void GFileSetKindName(GFileRecord* r, uint32_t kind, const char* kindName);

// The probe (gfile_probe.cpp): tries each kind in order on the record's name; true when one took
// it, with the kind's fields set and the probed name in `probed`.
bool GFileProbe(GFileRecord* r, char* probed, size_t probedSize);

// What the open derives from the caller's settings and the kind's fields (gfile_derive.cpp): the
// frame range, the scaled size, the output size, the clip window, the depth and the rates. False
// when the input has no frames or a size beyond what can be allocated.
bool GFileDerive(GFileRecord* r, uint32_t flags, int32_t firstFrame, int32_t lastFrame,
                 int32_t outputWidth, int32_t outputHeight);
// The largest picture side and frame buffer the input works with.
const int32_t kGFileLargestSide = 16384;
const uint64_t kGFileLargestBuffer = (uint64_t)1 << 30;
// One scaled dimension from a request (0, positive, -1 handled by the caller, multiples and per
// mille), 64-bit and held to 0 .. kGFileLargestSide + 1 so that too large stays too large.
int64_t GFileScaleRequest(int32_t request, int64_t size);
// A rate of the kind's own with a zero part is taken as 15 frames a second.
void GFileDefaultRate(int32_t* num, int32_t* den);
// One axis of the clip rule: the window [start, start + window) against a picture of `size`.
void GFileClipAxis(int32_t start, int32_t window, int32_t size, int32_t* source, int32_t* copy,
                   int32_t* before, int32_t* after);

// Output frame n (from 0) as a source frame count: n x the source-to-output ratio, 64-bit.
uint64_t GFileScaleFrames(const GFileRecord* r, uint64_t frames);

// Frame reading (gfile_read.cpp): one source frame of the record's kind, then the filters.
// Returns whether the frame's palette changed.
bool GFileReadSourceFrame(GFileRecord* r, const GFileFilterSettings& f);
// Rate conversion: reads, skips or repeats source frames for the next output frame.
bool GFileReadFrames(GFileRecord* r, const GFileFilterSettings& f);
// Closes what the record's kind holds (gfile_close.cpp).
void GFileCloseKind(GFileRecord* r);
// Rewinds the kind's reader to its first frame.
void GFileRewindKind(GFileRecord* r);

// Points the record's source pixel pointer at the clip window of an image.
void GFileSetImage(GFileRecord* r, uint8_t* start, int32_t pitch, uint32_t depth);

// The bytes a pixel of a depth takes in a frame image (8-bit and below: 1).
inline uint32_t GFileBytesPerPixel(uint32_t depth) { return depth <= 8 ? 1 : depth / 8; }

#endif
