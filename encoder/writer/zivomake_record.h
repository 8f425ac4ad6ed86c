// The record behind a ZivoMakeHandle: the caller-visible leading fields, the movie's values, its
// tracks, the output file with the lock that guards it, the look-ahead queue and the video
// encoder's state. ZivoMake allocates the record and all its buffers as one block.
//
// The file lock: the thread that writes frames holds it while it writes (the frame start, the
// sound and the planes, the index entries and the frame count), and so does every rewrite of
// the header and index and every flush, whichever thread makes them. Writers wait as long as it
// takes; a rewrite gives up after 250 ms, so a flush on another thread never blocks on a long
// frame for good. It is recursive because read callbacks run while it is held. (A plain mutex
// polled every millisecond rather than a timed one: ThreadSanitizer cannot follow the timed lock
// of this C++ library, and the waits are of that order anyway.)
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <mutex>

#include "codec/video/movie_format.h"
#include "encoder/video/frame_pipeline.h"
#include "encoder/writer/track_state.h"
#include "include/qelutil.h"
#include "include/zivomake.h"

#if defined(_WIN32) && !defined(_WIN64)
// The layouts hosts compile against (32-bit Windows).
static_assert(sizeof(ZivoTrackDesc) == 28 && offsetof(ZivoTrackDesc, compression) == 16 &&
                  offsetof(ZivoTrackDesc, userData) == 20 && offsetof(ZivoTrackDesc, read) == 24,
              "the track descriptor is seven 32-bit fields");
static_assert(offsetof(ZivoMakeHandle, progressFrame) == 16 &&
                  offsetof(ZivoMakeHandle, outputName) == 20 &&
                  offsetof(ZivoMakeHandle, tempName) == 276 && sizeof(ZivoMakeHandle) == 532,
              "the handle's leading fields");
#endif

enum { kMaxLookahead = 64, kMinLookahead = 2 };

struct SlotPlanes {
  uint8_t* plane[kEncoderPlanes];  // null for planes the movie does not have
};

// The look-ahead window: slot i is the i-th oldest queued frame.
struct FrameQueue {
  uint32_t target[kMaxLookahead];
  uint32_t maximum[kMaxLookahead];
  uint32_t keyframe[kMaxLookahead];
  uint32_t complexity[kMaxLookahead];  // estimated when the frame is queued
  SlotPlanes planes[kMaxLookahead];
  uint32_t count;
  int64_t carry;  // targets less bytes spent so far, bounded by the window's targets
};

// Called after every frame written, for tests that compare the reconstruction with a decoder.
typedef void (*MakeFrameObserver)(void* context, const VideoEncoderState* video, uint32_t frame);
// The plane compression a queued frame goes through (CompressFramePlanes; a test's stub).
typedef int (*MakePlaneCompressor)(VideoEncoderState* s, const FramePlanes& source, uint32_t budget,
                                   bool keyframe, uint32_t complexity, FramePlaneResult* result);

struct ZivoMakeRecord {
  ZivoMakeHandle pub;  // first: callers read it in place
  uint32_t width, height;
  uint32_t rateNumerator, rateDenominator;  // reduced
  uint32_t movieFlags;                      // FileGrey, FileAlpha
  uint32_t scaleMode;                       // settings % 100
  int32_t pitch;
  uint32_t lookahead;
  VideoGeometry geometry;
  uint32_t* index;                          // declared + 1 entries
  ZivoTrackState* tracks;
  uint32_t trackCount;
  uint32_t keyInterval;
  int64_t keyCountdown;
  QelFileHandle* file;
  std::recursive_mutex fileLock;
  uint32_t largestFrame;
  uint32_t indexOnDisk;                     // index entries below this are on disk as here
  uint64_t fileLimit;                       // the last offset a frame may end at
  uint64_t byteMark;                        // of the periodic rewrite
  uint32_t timeMark;
  uint32_t errorReported;
  ZivoMakeCallback callback;
  FrameQueue queue;
  VideoEncoderState video;                  // its cancel field is the movie's cancel flag
  MakeFrameObserver observer;
  void* observerContext;
  MakePlaneCompressor compressPlanes = CompressFramePlanes;
};

inline ZivoMakeRecord* MakeRecord(ZivoMakeHandle* h) { return (ZivoMakeRecord*)h; }

// Frames end at offsets the index can hold: 32-bit words whose bit 0 is the keyframe flag.
const uint64_t kMovieFileLimit = 0xFFFFFFFCu;

// The error flag, set once with a report (kind 2) of text; later errors are not reported again.
void ReportMakeError(ZivoMakeRecord* r, const char* text);
// A progress report (kind 1); a nonzero answer sets the cancel flag.
void ReportMakeProgress(ZivoMakeRecord* r, const char* text);
// Frees the track states, the record and its buffers (the file is the caller's to close first).
void DestroyMakeRecord(ZivoMakeRecord* r);
inline bool MakeCancelled(const ZivoMakeRecord* r) { return r->video.cancel.load() != 0; }

// Header, index and flushes under the file lock (movie_rewrite.cpp). RewriteHeader writes the
// header words, track table 1 and the index entries that changed, then flushes when asked (hard:
// the system's buffers too); with wait false it gives up (false) when the lock stays taken for
// 250 ms.
bool RewriteHeader(ZivoMakeRecord* r, bool flush, bool wait);
// After each run of the queue: a rewrite once the file has grown by 200000 bytes or a minute has
// passed since the last one.
void PeriodicRewrite(ZivoMakeRecord* r);

// For tests: an observer of frames written, and a lower limit on the file's size.
void ZivoMakeObserveFrames(ZivoMakeHandle* h, MakeFrameObserver observer, void* context);
void ZivoMakeSetFileLimit(ZivoMakeHandle* h, uint64_t limit);
// For tests of the rate control: the frames' planes go through another compressor.
void ZivoMakeUsePlaneCompressor(ZivoMakeHandle* h, MakePlaneCompressor compress);
