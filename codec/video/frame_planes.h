// The video of one frame packet: the alpha, luminance and chroma planes, found and decoded in the
// order and places the file's revision and flags give them.
#pragma once
#include <stdint.h>

#include "codec/video/bundles.h"
#include "codec/video/movie_format.h"
#include "codec/video/plane.h"

// One frame buffer: the luminance plane (lumaWidth x lumaHeight) with the two chroma planes
// behind it (chromaWidth x chromaHeight each, in the order stored: Cr first, then Cb), and an
// alpha plane of luminance size kept apart (null when alpha is not decoded).
struct FrameSet {
  uint8_t* luma;
  uint8_t* chroma[2];
  uint8_t* alpha;
};

// Bytes of a frame buffer's block (luminance and both chroma planes).
uint32_t FrameSetBytes(const VideoGeometry& g);
// Bytes of an alpha plane, and of the changed-block map (one byte per 16x16 area).
uint32_t AlphaPlaneBytes(const VideoGeometry& g);
uint32_t DirtyMapBytes(const VideoGeometry& g);
// Points a frame set into a block of FrameSetBytes and an alpha plane (may be null).
void FrameSetPlace(uint8_t* block, uint8_t* alpha, const VideoGeometry& g, FrameSet* set);
DirtyMap DirtyMapPlace(uint8_t* bytes, const VideoGeometry& g);

// Decodes the planes of the video part [video, end) of a frame packet into dst, against ref (the
// previous frame; it may be dst itself), marking changed areas in the dirty map. flags are the
// effective OpenFlags (OpenOldCoding, OpenGrey and OpenAlpha matter), fileFlags the header's.
// Returns false when the frame is damaged; planes that could not even be found are copied from
// ref, so a damaged frame shows its predecessor where nothing better is known.
bool DecodeFramePlanes(const uint8_t* video, const uint8_t* end, const FrameSet& dst,
                       const FrameSet& ref, const VideoGeometry& g, DirtyMap* dirty,
                       const BundleBuffers& buffers, uint32_t flags, uint32_t fileFlags);
