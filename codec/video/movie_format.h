// The Zivo movie file: the header, three track tables, the frame index and the frame packets.
// One parse-and-validate module for everything that reads or writes movies. A file is outside
// input: every count, size, offset and length word is checked here, in 64-bit arithmetic, before
// a caller allocates or copies anything on its word.
#pragma once
#include <stddef.h>
#include <stdint.h>

enum { kMovieHeaderBytes = 44 };

// Every multi-byte value in the file is a little-endian u32, wherever it lies.
inline uint32_t MovieWord(const uint8_t* p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

// The widest picture whose Colours portion counts fit their 15-bit field.
enum { kMaxMovieWidth = 4032 };

// The header as it lies at offset 0: eleven little-endian u32 words.
struct MovieHeader {
  uint32_t magic;            // "ZIV" then the revision letter, which is the word's top byte
  uint32_t sizeLess8;        // file size - 8
  uint32_t frames;           // frames present; 0 while the writer has not rewritten the header
  uint32_t largestFrame;     // bytes of the largest frame packet
  uint32_t indexCount;       // N, the frames declared at creation: the index has N + 1 entries
  uint32_t width, height;    // picture size, not rounded
  uint32_t rateNumerator, rateDenominator;
  uint32_t fileFlags;
  uint32_t trackCount;       // T
};
static_assert(sizeof(MovieHeader) == kMovieHeaderBytes, "the header is 44 bytes");
static_assert(offsetof(MovieHeader, indexCount) == 16 && offsetof(MovieHeader, width) == 20 &&
                  offsetof(MovieHeader, rateNumerator) == 28 &&
                  offsetof(MovieHeader, fileFlags) == 36 && offsetof(MovieHeader, trackCount) == 40,
              "header fields at their file offsets");

enum FileFlag : uint32_t {
  FileGrey = 0x20000,    // no chroma planes stored
  FileAlpha = 0x100000,  // an alpha plane is stored
};
enum : uint32_t { kFileScaleShift = 28, kFileScaleMask = 0x70000000 };

// TrackFormat, per track: the sample rate in bits 0 to 15 and these bits.
enum TrackFormatBit : uint32_t {
  TrackDct = 1u << 28,
  TrackStereo = 1u << 29,
  Track16Bit = 1u << 30,
  TrackFft = 1u << 31,  // the real-FFT variant, whatever bit 28 says
};
enum : uint32_t { kTrackRateMask = 0xFFFF };

// Plane sizes of a picture. The luminance and alpha planes are coded at the picture size rounded
// up to 8; each chroma plane at ((size + 1) / 2) rounded up to 8. Frame buffers keep the luminance
// plane at the chroma sizes doubled (a multiple of 16), the grid of the 16x16 changed-block map.
struct VideoGeometry {
  uint32_t width, height;              // the picture
  uint32_t codedWidth, codedHeight;    // luminance and alpha planes as coded
  uint32_t chromaWidth, chromaHeight;  // each chroma plane as coded and stored
  uint32_t lumaWidth, lumaHeight;      // the stored luminance (and alpha) plane
};

// False when the sizes are 0, the width is beyond kMaxMovieWidth, or a frame buffer would not fit
// 32-bit sizes.
bool VideoGeometryFor(uint32_t width, uint32_t height, VideoGeometry* g);

struct MovieInfo {
  MovieHeader header;
  char revision;             // 'f' to 'i'
  uint32_t revisionFlags;    // the OpenFlags the revision implies (old coding, chroma exchange)
  VideoGeometry geometry;
  uint64_t fileBytes;        // what the file really holds
  uint32_t tablesBytes;      // the track tables and the index, directly behind the header
  const uint8_t* tables;     // the caller's copy of them, once ParseMovieTables accepted it
  uint32_t largestPacket;    // the largest frame packet, measured on the index
  bool keyframesOnly;        // every frame decodes without its predecessor
};

enum MovieStatus { MovieOk = 0, MovieNotZivo, MovieNoFrames };

// "Not a Zivo file." and "The file doesn't contain any compressed frames yet."
const char* MovieStatusText(MovieStatus status);

// Reads and checks the 44 header bytes of a file of fileBytes bytes: the magic, the frame count,
// the picture size, the frame rate and room in the file for the tables and the index.
MovieStatus ParseMovieHeader(const uint8_t* bytes, uint64_t fileBytes, MovieInfo* info);

// Checks the tables and index (info->tablesBytes bytes, kept alive by the caller as long as info
// is used): index entries 0 to frames rise strictly and stay inside the file, the first packet
// starts behind the index.
MovieStatus ParseMovieTables(MovieInfo* info, const uint8_t* tables);

// Both, over a whole movie image in memory.
MovieStatus ParseMovieImage(const uint8_t* image, uint64_t size, MovieInfo* info);

uint32_t MovieTrackLargestDecoded(const MovieInfo& info, uint32_t track);
uint32_t MovieTrackFormat(const MovieInfo& info, uint32_t track);
uint32_t MovieTrackId(const MovieInfo& info, uint32_t track);
uint32_t MovieIndexEntry(const MovieInfo& info, uint32_t entry);

struct FrameExtent {
  uint32_t offset;  // of the packet's first byte in the file
  uint32_t size;
  bool keyframe;
};
// Frame k, counting from 1 (1 to header.frames).
FrameExtent MovieFrameExtent(const MovieInfo& info, uint32_t frame);

// The frame rate rounded to whole frames per second, at least 1.
uint32_t MovieWholeFrameRate(const MovieInfo& info);

// The largest number of bytes in any one second (fps whole frames) and the frame where that
// second starts; index entries are taken as stored.
void MoviePeakRate(const MovieInfo& info, uint32_t fps, uint32_t* peak, uint32_t* frame);

// ---- Frame packets ---------------------------------------------------------------------------

struct AudioPacketView {
  const uint8_t* data;   // the packed audio; null when the track has no sound in this frame
  uint32_t bytes;
  uint32_t decodedSize;  // bytes of 16-bit PCM it decodes into
  bool oversized;        // decodedSize is above the track's largest decoded size
};

// Takes the AudioPacket at *cursor (which moves past it); false when its length word leaves the
// packet.
bool NextAudioPacket(const uint8_t** cursor, const uint8_t* end, uint32_t largestDecoded,
                     AudioPacketView* view);

struct FramePacket {
  const uint8_t* data;   // the packet: its AudioPackets, then the video
  const uint8_t* end;
  const uint8_t* video;  // the alpha length word, or the Y plane
};

// Walks the AudioPackets of all tracks; false when one leaves the packet.
bool ParseFramePacket(const MovieInfo& info, const uint8_t* data, uint32_t size,
                      FramePacket* packet);
