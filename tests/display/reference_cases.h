// Random conversion cases checked against the numpy model (convert_reference.py): the model
// computes every destination byte, guard bytes and untouched rows included.
#pragma once
#include <stdint.h>

#include <random>
#include <string>
#include <vector>

#include "display/convert_frame.h"

struct ConversionCase {
  uint32_t type, flags;
  bool mmx, hasAlpha, blocks;
  uint32_t S, H, x, y, w, h, dx, dy;
  int32_t pitch;
  uint32_t dstHeight;
  uint32_t bufSize, dstOffset;   // the buffer is 64-byte aligned; the destination at dstOffset
  uint32_t blocksAcross;
  uint8_t sentinel;
  std::vector<uint8_t> planes, alpha, map;
};

// Bytes of one pixel of a SurfaceType (YV12: of its luminance plane).
uint32_t BytesPerPixel(uint32_t type);

// A random case; `blocks` asks for the changed-block path.
ConversionCase RandomCase(std::mt19937& rng, bool blocks);

// The model's expected buffers, one per case, in order; empty when the model could not run.
// Natively the model runs at once.  A program that cannot start it (the Win32 build under Wine)
// runs in two stages named by QEL_REFERENCE_STAGE: "write" leaves the cases in
// $QEL_REFERENCE_FILES-<tag>.cases (the harness then runs the model beside it), "check" reads
// the model's .out file.
std::vector<std::vector<uint8_t>> ReferenceBuffers(const std::vector<ConversionCase>& cases,
                                                   const char* tag);
// True in the "write" stage: the caller has nothing to compare yet.
bool ReferenceWriteStage();

// Runs our conversion of a case into a fresh buffer (filled with the sentinel) and returns it.
std::vector<uint8_t> ConvertCase(const ConversionCase& c);

// A short description for failure messages.
std::string Describe(const ConversionCase& c);
