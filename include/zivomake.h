/* zivomake: the encoder library.
 *
 * Every function is exported by its plain name (no decoration) and uses the __stdcall calling
 * convention on 32-bit Windows, as do the callbacks a host passes in. This header is C and C++.
 */
#ifndef ZIVOMAKE_H
#define ZIVOMAKE_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#define QELAPI __stdcall
#else
#define QELAPI
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Memory ----------------------------------------------------------------------------------
 * Blocks are 32-byte aligned; sizes 0 and 0xFFFFFFFF give none. A host may install its own
 * allocator: the allocate hook gets a byte count and returns the block's start, 0 to let the
 * library use its own heap, or 0xFFFFFFFF to refuse; the free hook gets that start back. A block
 * is returned through the free hook that was installed when it was made. */
typedef void*(QELAPI* QelAllocHook)(uint32_t bytes);
typedef void(QELAPI* QelFreeHook)(void* start);

void QELAPI QelSetMemory(QelAllocHook allocate, QelFreeHook release);
void* QELAPI qelmalloc(uint32_t size);
void QELAPI qelfree(void* block);

/* ---- Clock ---------------------------------------------------------------------------------
 * Milliseconds from the first call of the process: the high-resolution counter, kept within
 * 200 ms of the multimedia clock, never going backwards. Safe from any thread. */
uint32_t QELAPI QelTimerRead(void);

/* ---- Writing a movie -------------------------------------------------------------------------
 * ZivoMake creates OUTPUT.tmp and returns a handle; ZivoMakePutVideo gives one frame of 32-bit
 * pixels (byte 0 blue, 1 green, 2 red, 3 alpha; row r starts r x pitch bytes after row 0, the top
 * row); ZivoMakeClose finishes the movie and moves the temporary file onto OUTPUT. Sound is pulled:
 * whenever a frame is written, each track's read callback is asked for 16-bit PCM (interleaved
 * for stereo, whatever the track's bits say; bits only choose how players play it).
 *
 * The callback gets (kind, handle or progress record, text): kind 1 progress (a nonzero answer
 * cancels: the frames written so far stay and the movie is closed shorter), kind 2 an error. After
 * an error ZivoMakeClose returns 0 and leaves the output name as it was.
 *
 * One thread drives a handle. ZivoMakeFlush may be called from another thread at any time up to
 * (not during or after) ZivoMakeClose: it makes the temporary file readable as a movie of the
 * frames written so far, and returns 0 when a frame write kept the file busy for 250 ms. */
typedef uint32_t(QELAPI* ZivoMakeCallback)(uint32_t kind, void* handle, const char* text);
typedef uint32_t(QELAPI* TrackReadCallback)(void* handle, uintptr_t userData, void* buffer,
                                            uint32_t bytes);

enum { ZIVO_PROGRESS = 1, ZIVO_ERROR = 2 };

/* One sound track (28 bytes on 32-bit Windows). */
typedef struct ZivoTrackDesc {
  uint32_t id;          /* the track's id in the movie */
  uint32_t rate;        /* samples per second, 1 to 65535 */
  uint32_t bits;        /* 16: played as 16-bit samples; any other value 8-bit */
  uint32_t channels;    /* 2: stereo; any other value mono */
  uint32_t compression; /* below 100: DCT coding, else real-FFT coding; % 100 is the quality
                           (0 to 99, larger values allow more noise) */
  uintptr_t userData;   /* passed back to the read callback */
  TrackReadCallback read;
} ZivoTrackDesc;

/* The leading fields of the handle, which a callback may read in place. */
typedef struct ZivoMakeHandle {
  uint32_t error;          /* set once a frame failed or the file could not be written */
  uint32_t declaredFrames;
  uint32_t framesWritten;
  uint32_t fileBytes;      /* the file's size after the last frame written (low 32 bits) */
  uint32_t progressFrame;  /* the frame being compressed, from 0; 0xFFFFFFFF during its stages */
  char outputName[256];
  char tempName[256];
} ZivoMakeHandle;

/* settings: % 100 the default scale mode (0 to 7) kept in the file; a nonzero hundreds digit
 * makes the movie grey; settings / 1000 nonzero adds an alpha plane. keyInterval: 0 none, else
 * every keyInterval-th frame is a keyframe (the first frame always is). lookahead: frames queued
 * before the first is compressed, 2 to 64. */
ZivoMakeHandle* QELAPI ZivoMake(const char* outputName, int32_t pitch, uint32_t width,
                                uint32_t height, uint32_t frames, uint32_t keyInterval,
                                uint32_t settings, uint32_t rateNumerator,
                                uint32_t rateDenominator, uint32_t trackCount,
                                const ZivoTrackDesc* tracks, int32_t lookahead,
                                ZivoMakeCallback callback);
/* target and maximum: bytes for this frame's packet; keyframe nonzero asks for a keyframe. */
void QELAPI ZivoMakePutVideo(ZivoMakeHandle* handle, uint32_t target, uint32_t maximum,
                             uint32_t keyframe, const void* pixels);
uint32_t QELAPI ZivoMakeFlush(ZivoMakeHandle* handle);
/* The file's size; 0 for a null handle or after an error. abort nonzero deletes the temporary
 * file and leaves the output name alone. */
uint64_t QELAPI ZivoMakeClose(ZivoMakeHandle* handle, uint32_t abort);
/* Threads of every analysis stage, process-wide: returns the current count and, when count is 1
 * to 32, sets it (other values only ask). */
uint32_t QELAPI ZivoMakeSetMaxCPUs(uint32_t count);

/* ---- Replacing the sound tracks of a movie ------------------------------------------------
 * ZivoMix copies the movie whose header starts headerOffset bytes into input (a movie appended to
 * another file) to OUTPUT.tmp, then moves that onto output. Its video and the packets of its kept
 * tracks are copied byte for byte; the file keeps the input's revision. Each descriptor is matched
 * with the first input track of its id: with a read callback it replaces the track, without one it
 * drops it; a descriptor that matches no track and has a callback adds a track behind the
 * existing ones. Every descriptor used gets its rate set to 0.
 *
 * rateNumerator and rateDenominator, both nonzero, replace the movie's frame rate. delay: 0 none;
 * d > 0 puts d - 1 frames' worth of silence before each new track's sound; d < 0 puts -d
 * milliseconds. The callback gets (1, progress record, "") before each frame is copied (a nonzero
 * answer stops the mix after that frame and deletes the temporary file) and (2, progress record
 * or null, text) for an error. The progress record is also the first argument of every read
 * callback.
 *
 * The result is the output's size, or 0 when nothing was written (no descriptors, or an error). */
typedef struct MixProgress {
  uint32_t frame; /* the frame being copied, from 0 */
  uint32_t bytes; /* output bytes so far */
} MixProgress;

uint32_t QELAPI ZivoMix(const char* input, const char* output, uint32_t headerOffset,
                        uint32_t rateNumerator, uint32_t rateDenominator, int32_t delay,
                        uint32_t trackCount, ZivoTrackDesc* tracks, ZivoMakeCallback callback);

#ifdef __cplusplus
}
#endif

#endif /* ZIVOMAKE_H */
