// The plane compression pipeline: one queued frame's Y, Cr, Cb and alpha planes turned into their
// plane bitstreams within one byte budget, which a single rate-distortion allocation spreads over
// every block of every plane. Between frames it keeps the decoder's view of the previous frame
// (the reference) and the planes' cost models.
//
// The movie's encoder record holds a VideoEncoderState; per queued frame the queue calls
// UpdatePlaneModel on the four models, then CompressFramePlanes with the frame's planes, its
// budget and its keyframe choice, and writes the four plane bitstreams it leaves in the output
// buffers.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <atomic>

#include "codec/video/movie_format.h"
#include "encoder/video/block_candidates.h"
#include "encoder/video/plane_model.h"

enum EncoderPlane { PlaneY, PlaneCr, PlaneCb, PlaneAlpha, kEncoderPlanes };

// Progress of the plane stages: text names the stage; a nonzero answer asks to cancel.
typedef uint32_t (*PlaneProgress)(void* context, const char* text);

struct VideoEncoderState {
  VideoGeometry geometry;  // codedWidth x codedHeight: Y and alpha; chromaWidth x chromaHeight
  uint32_t movieFlags;     // FileGrey, FileAlpha
  // reconstruction[selector] is the reference (the previous frame as the decoder shows it), the
  // other one receives the frame being compressed.
  uint32_t selector;
  uint8_t* reconstruction[2][kEncoderPlanes];
  // The last compressed frame's source planes, for the queue's complexity estimate.
  uint8_t* previousSource[kEncoderPlanes];
  uint8_t* output[kEncoderPlanes];      // the plane bitstreams of the last frame
  uint32_t outputCapacity[kEncoderPlanes];
  PlaneModel model[kEncoderPlanes];
  // 1 when a progress answer asked to cancel (the frame is still finished); 2 stops a frame part
  // way, between its stages (another thread may store it).
  std::atomic<uint32_t> cancel;
  // Called before every stage; the movie's record marks its progress frame 0xFFFFFFFF there.
  PlaneProgress progress;  // may be null
  void* progressContext;
  CandidateMask mask;      // every option, unless a test narrows it
  // The frames' working memory (records, work area, allocation scratch, row sums), made at the
  // first frame and kept, made again only for a frame that needs more: a block of megabytes
  // freed after each frame costs its pages again at the next wherever the heap gives such
  // blocks back to the system.
  uint8_t* work;
  uint64_t workBytes;
};

// Plane sizes, rows width bytes apart.
uint32_t EncoderPlaneWidth(const VideoGeometry& g, uint32_t plane);
uint32_t EncoderPlaneHeight(const VideoGeometry& g, uint32_t plane);
bool EncoderPlanePresent(uint32_t movieFlags, uint32_t plane);

// Bytes of the state's planes and buffers (all of them, alpha included); 0 when they would not
// fit 32-bit sizes.
uint64_t VideoEncoderBufferBytes(const VideoGeometry& g);
// Points the state into a block of VideoEncoderBufferBytes (32-byte aligned) and zeroes the
// planes the movie has, so the first frame, keyframe or not, is compressed against black (the
// output buffers are left as they are: only written); sets the models' defaults.
void VideoEncoderStateInit(VideoEncoderState* s, const VideoGeometry& g, uint32_t movieFlags,
                           uint8_t* buffers);
// Frees the working memory the frames kept (the state's owner calls it when done; the state can
// still compress frames after it).
void VideoEncoderStateRelease(VideoEncoderState* s);

// A frame's planes, each at its plane size.
struct FramePlanes {
  const uint8_t* plane[kEncoderPlanes];
};

struct FramePlaneResult {
  uint32_t bytes[kEncoderPlanes];       // of each plane bitstream in output (0: not present)
  uint32_t distortion[kEncoderPlanes];  // sum of absolute differences of the new reconstruction
  // The frame's make-up over all planes: 8x8 blocks by block type (the four blocks of a
  // half-resolution area count as ScaledBlock), and half-resolution areas by sub-type.
  uint32_t blockTypes[16];
  uint32_t areaTypes[16];
};

// Compresses one frame; 1 on success, 0 when memory for the analysis is not available, a plane
// could not be coded, or the cancel field holds 2 after a progress report. A failure leaves the
// reference and the selector as they were. complexity is the queue's estimate for the frame.
int CompressFramePlanes(VideoEncoderState* s, const FramePlanes& source, uint32_t budget,
                        bool keyframe, uint32_t complexity, FramePlaneResult* result);

// The reference planes: after a successful call, what the decoder shows for that frame.
inline const uint8_t* VideoEncoderReference(const VideoEncoderState* s, uint32_t plane) {
  return s->reconstruction[s->selector][plane];
}

// The sum, over every row and every 8 bytes, of Sad8 of the two planes.
uint32_t PlaneError(const uint8_t* reconstruction, const uint8_t* source, uint32_t width,
                    uint32_t height);
