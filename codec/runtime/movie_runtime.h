// The decoder's runtime: a movie opened into a MovieHandle (by name, through a file handle, from a
// memory image), its frames decoded and timed against the frame rate or the sound clock, its sound
// fed to the selected back end, its statistics. Open and close, frame decoding and timing run on
// the caller's thread; the reading and sound service threads serve every open movie.
#pragma once
#include <stdint.h>

#include <atomic>

#include "codec/runtime/late_frames.h"
#include "codec/video/bundles.h"
#include "codec/video/frame_planes.h"
#include "codec/video/movie_format.h"
#include "codec/runtime/movie_reader.h"
#include "codec/video/open_flags.h"
#include "codec/video/plane.h"
#include "codec/runtime/service_thread.h"
#include "codec/runtime/sound_channel.h"

enum {
  kMaxOpenTracks = 8,
  kMaxDirtyRects = 8,
  kStatRingCount = 7,
  kMaxStatRing = 1000,   // statistics rings hold at most this many frames
  kDirtySpare = 16,      // bytes behind the dirty map
  kPacketPadding = 16,   // zero bytes behind every packet buffer
};

// Values for the next OpenMovie, each taken only with its OpenFlags bit and reset by the open
// that takes it.
struct NextOpenSettings {
  uint32_t rateNumerator;   // 0xFFFFFFFF: unset
  uint32_t rateDenominator;
  uint32_t trackCount;      // 1 with id 0: unset
  uint32_t trackIds[kMaxOpenTracks];
  int32_t readBufferSize;   // -1: unset
  int32_t simulatedSpeed;   // -1: unset
};
NextOpenSettings* GetNextOpenSettings();

struct DirtyRect {
  int32_t x, y, width, height;
};

enum StatRing {
  StatFrameStart,
  StatAudio,
  StatVideo,
  StatBlit,
  StatForeground,
  StatIdleBackground,
  StatBusyBackground,
};

struct MovieHandle {
  // sizes
  uint32_t displayWidth, displayHeight;
  uint32_t codedWidth, codedHeight;
  uint32_t lumaWidth, lumaHeight;
  uint32_t chromaWidth, chromaHeight;
  VideoGeometry geometry;
  MovieInfo info;               // header and tables (pointing into the handle or the image)
  // frames
  uint32_t frames;
  std::atomic<int32_t> currentFrame;  // 1-based; read by the sound thread's feed
  int32_t previousFrame;
  int32_t lastDecodedFrame;
  uint32_t indexCount, largestFrame, sizeLess8;
  // rate
  uint32_t playNumerator, playDenominator;
  uint32_t fileNumerator, fileDenominator;
  uint32_t wholeRate;           // the file rate in whole frames a second, at least 1
  // flags
  uint32_t flags;               // effective OpenFlags
  uint32_t fileFlags;
  // tables
  uint32_t trackCount;
  uint8_t* tableCopy;           // the three track tables and the index, unless a memory image
  // frame buffers
  uint8_t* frameBlock;
  FrameSet set[2];
  uint32_t newest;              // the set holding the newest decoded frame
  // changed blocks
  uint8_t* dirtyBytes;          // one byte per 16x16 block, a 0 behind the last, then spare
  DirtyMap dirty;
  uint32_t blocksAcross, blockCount;
  DirtyRect rects[kMaxDirtyRects];
  int32_t rectCount;            // -1: not computed for this frame
  // bitstream
  uint8_t* bundleBlock;
  BundleBuffers bundles;
  // reading
  MovieReader reader;
  ServiceNode readingNode;
  bool preloaded, fromMemory, threadedReading;
  uint8_t* ringBlock;           // the read-ahead ring (and the scratch behind it)
  uint32_t ringSize;
  uint8_t* preload;             // the movie's frame packets, when preloaded
  const uint8_t* image;         // the memory image
  const uint8_t* framesStart;   // the first packet: in the preload buffer or the image
  uint8_t* scratch;             // the current packet when read through the reader
  bool scratchAlone;            // allocated apart from the ring
  const uint8_t* packet;        // the current frame's packet
  uint32_t packetSize;
  // peak
  uint32_t peakBytes, peakFrame;
  // sound
  SoundChannel* channels;
  std::atomic<uint32_t> channelCount;
  bool soundOn;
  ServiceNode soundNode;
  // timing
  uint32_t twoFrameThreshold;
  uint32_t clockStart, countAtClockStart;
  uint32_t skew, skewStep;
  bool paused, stopped;
  uint32_t wrapClock;
  bool wrapRestart;
  uint32_t decodeStart, decodeEnd, firstDecode;
  // statistics
  uint32_t decodedCount;
  uint32_t ringLength;          // entries of each statistics ring
  uint32_t* statRing[kStatRingCount];
  uint32_t audioTime, videoTime, blitTime;
  uint32_t soundSkips;
  LateFrameRecord late;         // the late-frame rule's record (late_frames.h)
  uint32_t slowestTime, secondSlowestTime, slowestFrame, secondSlowestFrame;
  uint32_t openTime;
  uint32_t memoryBytes;
  uint32_t damagedFrames;       // frames whose planes did not decode cleanly
  bool lastFrameDamaged;
  // switches
  bool videoOn;
  uint32_t lastCopyFlags;       // of the last conversion (its scale mode maps the rectangles)
};

// With OpenFileHandle the name is a PlatFile (the Win32 HANDLE); with OpenFromMemory the address of
// the whole movie image, which must stay valid until the close. Null with the error text set.
MovieHandle* OpenMovie(const void* name, uint32_t flags);
void CloseMovie(MovieHandle* m);
// Called by every CloseMovie after the movie's threads have left it: the layer that converts
// frames registers what it frees then (its shared scratch rows), so the runtime calls into no
// layer above it. Null removes it.
typedef void (*MovieCloseHook)();
void SetMovieCloseHook(MovieCloseHook hook);
// The process-wide error text: "Out of memory.", "Not a Zivo file.", "The file doesn't contain any
// compressed frames yet." or "Error opening file."; empty after a successful open.
const char* MovieErrorText();
void SetMovieErrorText(const char* text);

// 0 normally (also when the frame is already decoded); 1 when the movie is stopped.
int DecodeFrame(MovieHandle* m);
void AdvanceFrame(MovieHandle* m);
// 0 when the next frame is due, 1 when the caller must wait.
int FrameWait(MovieHandle* m);
int PauseMovie(MovieHandle* m, int pause);
int SetSoundOnOff(MovieHandle* m, int on);
// Rectangles of the changed blocks in display pixels (0 to 8, kept in the movie); bufferFlags is
// the blitting buffer's own flags word.
int GetDirtyRects(MovieHandle* m, uint32_t bufferFlags);

struct PlaybackSummary {
  uint32_t width, height;
  uint32_t playbackTime;
  uint32_t fileRateNumerator, fileRateDenominator;
  uint32_t playRateNumerator, playRateDenominator;
  uint32_t openTime;
  uint32_t frames, framesDecoded, skippedFrames, skippedBlits, soundSkips;
  uint32_t blitTime, foregroundReadingTime, videoTime, audioTime, idleReadingTime,
      busyReadingTime;
  uint32_t deviceSpeed;
  uint32_t slowestTime, secondSlowestTime, slowestFrame, secondSlowestFrame;
  uint32_t averageDataRate, averageFrameSize;
  uint32_t memory, inputMemory, highestInputMemory;
  uint32_t peakDataRate, peakFrame;
};
void GetPlaybackSummary(MovieHandle* m, PlaybackSummary* s);

struct RealtimeStats {
  uint32_t frame, rate, frames, time;
  uint32_t video, audio, blit;
  uint32_t foregroundReading, idleReading, busyReading;
  uint32_t fillTarget, filled;
  uint32_t dataRate;
};
void GetRealtimeStats(uint32_t window, MovieHandle* m, RealtimeStats* s);

// ---- Shared with the frame conversion ----------------------------------------------------------

// Elapsed and expected time of the frame clock; true (and the lateness) when the movie is behind.
bool MovieLateness(const MovieHandle* m, uint32_t now, uint32_t* lateness);
// Starts the frame clock when it has not started.
void StartMovieClock(MovieHandle* m, uint32_t now);
// One read step of the movie's reader from the caller's thread when the ring is below percent
// full: the reading lock is only tried, and when the reading thread holds it the processor is
// yielded once instead. Nothing for a preloaded movie or a memory image.
void MovieIdleReadStep(MovieHandle* m, uint32_t percent);
// Marks the reader's decoder-busy flag around work on the caller's thread.
void SetMovieDecoderBusy(MovieHandle* m, bool busy);

// Whether movies with sound join the sound service thread (the default). Without it the decoder's
// own calls feed the sound: tests that script the device clock, tools that decode a track.
void RuntimeUseSoundThread(bool use);

// ---- Inside the runtime ------------------------------------------------------------------------

// The reading and sound service threads of the process (null while none is needed).
ServiceThread* RuntimeReadingThread();
ServiceThread* RuntimeSoundThread();
void GoToFrame(MovieHandle* m, uint32_t k);
void NoteSlowestFrame(MovieHandle* m, uint32_t now);
void AccountBlitTime(MovieHandle* m, uint32_t now);
void DropSoundTrack(MovieHandle* m, uint32_t index);
