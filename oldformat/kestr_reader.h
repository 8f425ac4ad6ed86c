// The Kestrix reader: opens a file (by name, by an open file handle at its current position, or
// as a memory image), keeps one stored frame current with its palette applied and its chunks
// located, decodes its video into the output set with KestrSetOutput, and hands out its sound.
// Linked into qelutil for the media layer; not exported.
//
// Calling order: KestrOpen; optionally KestrSetOutput; per frame KestrDecodeFrame and/or
// KestrSoundChunk, then KestrAdvance; KestrSeek at any point; KestrClose last. A null handle
// makes every call do nothing. One handle is used at a time in a process.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "oldformat/kestr_chunks.h"
#include "oldformat/kestr_format.h"
#include "platform/plat.h"

struct KestrWorkArea;
struct KestrBlitParams;
struct KestrTransformCodec;

// KestrOpen flags.
enum : uint32_t {
  KestrOpenImage = 0x10,            // a memory image (only through KestrOpenMemory)
  KestrOpenFillRing = 0x100,        // fill the read-ahead ring at open
  KestrOpenReadAll = 0x200,         // read all frame data into memory at open
  KestrOpenHandle = 0x1000,         // source is a file handle; reading starts at its position
  KestrOpenCallerRecord = 0x2000000,  // with KestrOpenHandle: source is a caller's KestrHandle
                                      // whose first 32-bit word holds the file handle
  KestrOpenInterlaced = 0x100000,   // force interlaced output
  KestrOpenDoubled = 0x200000,      // force doubled output
  KestrOpenPlain = 0x300000         // force plain output
};

// KestrSetOutput formats; bit 0 set means the buffer is stored bottom-up.
enum : uint32_t {
  KestrOutput8 = 0,
  KestrOutput555 = 0x80000000u,
  KestrOutput565 = 0xC0000000u,
  KestrOutputBottomUp = 1
};

// What is known about the current frame (KestrFrameState, KestrDecodeFrame).
enum : uint32_t {
  KestrFrameDamaged = 1,   // a chunk length or the palette chunk was impossible
  KestrFrameMissing = 2,   // the file ends before this frame's data
  KestrVideoDamaged = 4,   // the video data ended early or needed a tree the file lacks
  KestrSoundDamaged = 8,   // a sound chunk was damaged or cut to the caller's capacity
  KestrReadFailed = 16     // a read came up short; the handle is frozen
};

struct KestrHandle {
  // ---- Read in place by the media layer ----
  KestrHeader header;        // the file's header; height doubled for interlaced or doubled output
  uint32_t paletteChanged;   // 1 when the current frame's palette chunk changed the palette
  uint8_t palette[768];      // red, green, blue of 256 entries
  uint8_t paletteSpare[4];   // cleared with the palette
  uint32_t currentFrame;     // index of the current stored frame, from 0
  uint32_t currentLength;    // byte length of the current frame
  uint32_t openFlags;        // the flags this handle keeps, with the output mode
  uint32_t readError;        // set by a short read; never cleared

  // ---- The reader's own ----
  PlatFile file;             // PLAT_NO_FILE once everything is in memory
  uint8_t ownsFile;          // opened by name: closed by KestrClose
  uint8_t callerRecord;      // the record is the caller's: not freed
  uint8_t readAll;           // all frame data in memory (read at open, or the memory image)
  uint8_t memoryImage;
  KestrWorkArea* work;
  KestrBlitParams* output;
  uint32_t outputSize;
  uint32_t paletteSeen;      // set the first time a palette chunk changes the palette
  uint16_t* hicolour;        // 15/16-bit output: the table at the end of the output block
  uint64_t startOffset;      // file offset of the header
  uint64_t frameDataOffset;  // file offset of stored frame 0
  const uint8_t* image;      // the memory image and its size
  uint64_t imageSize;
  uint64_t imageCursor;      // next byte the open reads from the image
  uint8_t* frameBuffer;      // the current frame (ring mode) or all frame data (read-all)
  const uint8_t* framePtr;   // first byte of the current frame, or null when it is missing
  int32_t lastPaletteFrame;  // last frame decoded while its palette-changed word was set
  uint32_t storedFrames;     // n = frames + the ring frame
  uint32_t presentFrames;    // stored frames whose data the file holds completely
  void* tables;              // one block: sizes, offsets, types
  uint32_t* sizes;           // n size words as stored (two low flag bits included)
  uint64_t* offsets;         // n + 1 offsets of the stored frames from stored frame 0
  uint8_t* types;            // n type bytes
  KestrFrameChunks chunks;   // of the current frame
  uint32_t state;            // KestrFrame* bits of the current frame
  void* trackDecoders[KestrTrackCount];  // transform-audio decoders, made on first use
  const KestrTransformCodec* codec;      // the codec they came from
  // The read-ahead ring: data from ringRead to ringLimit, then (once wrapped) from ringBase to
  // ringWrite; ringSize bytes plus 4096 spare, so a 4 KB piece always fits at the write position.
  uint8_t* ringBase;
  uint8_t* ringLimit;
  uint8_t* ringRead;
  uint8_t* ringWrite;
  uint32_t ringHeld;
  uint32_t ringSize;
  uint64_t position;         // file offset of the next byte the reader delivers
};

// The media layer reads these fields in place; their offsets are the same in every build.
static_assert(offsetof(KestrHandle, header) == 0, "KestrHandle layout");
static_assert(offsetof(KestrHandle, paletteChanged) == 104, "KestrHandle layout");
static_assert(offsetof(KestrHandle, palette) == 108, "KestrHandle layout");
static_assert(offsetof(KestrHandle, currentFrame) == 880, "KestrHandle layout");
static_assert(offsetof(KestrHandle, currentLength) == 884, "KestrHandle layout");
static_assert(offsetof(KestrHandle, openFlags) == 888, "KestrHandle layout");
static_assert(offsetof(KestrHandle, readError) == 892, "KestrHandle layout");

// Opens a file by name (flags 0), or by handle (KestrOpenHandle; source is the handle value, or
// with KestrOpenCallerRecord the caller's record). ioSize: -1 chooses the read-ahead ring from the
// file's peak rate, otherwise a byte count (0 for the minimum). Null on failure; KestrOpenError()
// then says why. A memory image needs its size: KestrOpenMemory.
KestrHandle* KestrOpen(const void* source, uint32_t flags, int32_t ioSize);
// Opens a memory image of the whole file; the caller keeps it alive until KestrClose.
KestrHandle* KestrOpenMemory(const void* image, uint64_t size, uint32_t flags);
const char* KestrOpenError();

// Sets where KestrDecodeFrame writes: the picture's top-left pixel at (x, y) of a buffer of
// destHeight lines of pitch bytes. A null buffer frees the output. False (and no output) for a
// format other than KestrOutput8/555/565 (with or without KestrOutputBottomUp) or a picture that
// does not fit the buffer.
bool KestrSetOutput(KestrHandle* h, int32_t x, int32_t y, int32_t pitch, int32_t destHeight,
                    void* buffer, uint32_t format);
// Decodes the current frame's video into the output (when set). Returns the frame's state.
uint32_t KestrDecodeFrame(KestrHandle* h);
void KestrAdvance(KestrHandle* h);
// Frame number from 1 (0 also means the first frame); beyond the stored frames, the last frame.
void KestrSeek(KestrHandle* h, uint32_t frame);
// The current frame's chunk of one track (track bits: 0x2000 << track, the lowest bit chosen),
// written to dst up to `capacity` bytes. Returns the bytes written.
uint32_t KestrSoundChunk(KestrHandle* h, void* dst, uint32_t capacity, uint32_t trackBits);
// The bytes KestrSoundChunk would write with unlimited capacity (for transform-coded chunks, an
// upper bound: the decoded size plus one frame).
uint32_t KestrSoundChunkSize(KestrHandle* h, uint32_t trackBits);
uint32_t KestrFrameState(const KestrHandle* h);
void KestrClose(KestrHandle* h);
