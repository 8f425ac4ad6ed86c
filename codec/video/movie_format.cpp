// Parsing and validating the movie file's header, tables, index and packets.
#include "codec/video/movie_format.h"

#include <string.h>

#include "codec/video/open_flags.h"

namespace {

// The first file byte is the lowest byte of a little-endian word, so the stem is 0x56495A and the
// top byte stays free for the revision.
const uint32_t kMagicStem = 'Z' | 'I' << 8 | 'V' << 16;

inline uint32_t Round8(uint64_t v) { return (uint32_t)((v + 7) & ~(uint64_t)7); }

}  // namespace

bool VideoGeometryFor(uint32_t width, uint32_t height, VideoGeometry* g) {
  if (width == 0 || height == 0 || width > kMaxMovieWidth) return false;
  // The frame buffer (luminance plane and two chroma planes) must have a 32-bit size.
  uint64_t chromaWidth = Round8(((uint64_t)width + 1) / 2);
  // For a 100x50 picture the chroma planes are 56x32, the stored luminance plane 112x64 and the
  // coded one 104x56. The luminance plane holds four times a chroma plane's bytes, which with the
  // two chroma planes makes the factor 6: 10752 bytes here.
  uint64_t chromaHeight = ((((uint64_t)height + 1) / 2) + 7) & ~(uint64_t)7;
  if (chromaWidth * chromaHeight * 6 > 0xFFFFFFFFu) return false;
  g->width = width;
  g->height = height;
  g->codedWidth = Round8(width);
  g->codedHeight = Round8(height);
  g->chromaWidth = (uint32_t)chromaWidth;
  g->chromaHeight = (uint32_t)chromaHeight;
  g->lumaWidth = 2 * g->chromaWidth;
  g->lumaHeight = 2 * g->chromaHeight;
  return true;
}

const char* MovieStatusText(MovieStatus status) {
  switch (status) {
    case MovieOk:
      return "";
    case MovieNoFrames:
      return "The file doesn't contain any compressed frames yet.";
    default:
      return "Not a Zivo file.";
  }
}

// Clearing info first leaves tables null until ParseMovieTables succeeds; the track and index
// accessors read through that pointer and need both steps done.
MovieStatus ParseMovieHeader(const uint8_t* bytes, uint64_t fileBytes, MovieInfo* info) {
  memset(info, 0, sizeof *info);
  if (fileBytes < kMovieHeaderBytes) return MovieNotZivo;
  uint32_t words[kMovieHeaderBytes / 4];
  // Words are assembled byte by byte, so neither the host's byte order nor the alignment of bytes
  // matters.
  for (int i = 0; i < kMovieHeaderBytes / 4; i++) words[i] = MovieWord(bytes + 4 * i);
  MovieHeader& h = info->header;
  memcpy(&h, words, sizeof h);

  char revision = (char)(h.magic >> 24);
  if ((h.magic & 0xFFFFFF) != kMagicStem || revision < 'f' || revision > 'i') return MovieNotZivo;
  // This comes before the remaining checks, so a file without frames gets its own status even if
  // those would fail too.
  if (h.frames == 0) return MovieNoFrames;
  // ParseMovieTables reads index entries up to number frames, and the index ends at entry
  // indexCount.
  if (h.frames > h.indexCount) return MovieNotZivo;
  // The rate divides everywhere the movie is timed.
  if (h.rateNumerator == 0 || h.rateDenominator == 0) return MovieNotZivo;
  if (!VideoGeometryFor(h.width, h.height, &info->geometry)) return MovieNotZivo;
  // Each track has one word in each of three tables, and the index has one entry more than its
  // frames: 2 tracks and 100 declared frames take 24 + 404 = 428 bytes.
  uint64_t tables = 12 * (uint64_t)h.trackCount + 4 * ((uint64_t)h.indexCount + 1);
  if (tables > 0xFFFFFFFFu || kMovieHeaderBytes + tables > fileBytes) return MovieNotZivo;

  info->revision = revision;
  info->revisionFlags = revision == 'i'   ? 0
                        : revision == 'h' ? (uint32_t)OpenOldCoding
                                          : (uint32_t)(OpenOldCoding | OpenChromaSwap);
  info->fileBytes = fileBytes;
  info->tablesBytes = (uint32_t)tables;
  return MovieOk;
}

MovieStatus ParseMovieTables(MovieInfo* info, const uint8_t* tables) {
  const MovieHeader& h = info->header;
  const uint8_t* index = tables + 12 * (size_t)h.trackCount;
  uint64_t indexEnd = kMovieHeaderBytes + (uint64_t)info->tablesBytes;
  // A file being written is longer than its last rewrite said; the frames must lie inside both.
  uint64_t limit = (uint64_t)h.sizeLess8 + 8;
  if (info->fileBytes < limit) limit = info->fileBytes;

  // Bit 0 of an entry is the keyframe flag, so it is masked off wherever the entry serves as an
  // offset.
  uint32_t previous = MovieWord(index) & ~1u;
  if (previous < indexEnd) return MovieNotZivo;
  bool keyframesOnly = true;
  uint32_t largest = 0;
  // Entry i ends packet i and starts packet i + 1. Entries after number frames are not examined.
  for (uint32_t i = 1; i <= h.frames; i++) {
    uint32_t entry = MovieWord(index + 4 * (size_t)i) & ~1u;
    // The strict rise rules out empty packets and keeps the size subtraction in MovieFrameExtent
    // from wrapping.
    if (entry <= previous) return MovieNotZivo;
    if (entry - previous > largest) largest = entry - previous;
    // A packet's flag sits in the entry where it starts, hence i - 1; the flag of the closing
    // entry has no effect.
    if ((MovieWord(index + 4 * (size_t)(i - 1)) & 1) == 0) keyframesOnly = false;
    previous = entry;
  }
  // As the offsets rise, checking the last one bounds them all.
  if (previous > limit) return MovieNotZivo;
  info->tables = tables;
  info->largestPacket = largest;
  info->keyframesOnly = keyframesOnly;
  return MovieOk;
}

// On success info->tables points into image, so image must outlive info.
MovieStatus ParseMovieImage(const uint8_t* image, uint64_t size, MovieInfo* info) {
  MovieStatus status = ParseMovieHeader(image, size, info);
  if (status != MovieOk) return status;
  return ParseMovieTables(info, image + kMovieHeaderBytes);
}

uint32_t MovieTrackLargestDecoded(const MovieInfo& info, uint32_t track) {
  return MovieWord(info.tables + 4 * (size_t)track);
}

// The tables lie one after another, not interleaved by track: all largest sizes, then all formats,
// then all ids, then the index. The track number is not checked here.
uint32_t MovieTrackFormat(const MovieInfo& info, uint32_t track) {
  return MovieWord(info.tables + 4 * ((size_t)info.header.trackCount + track));
}

uint32_t MovieTrackId(const MovieInfo& info, uint32_t track) {
  return MovieWord(info.tables + 4 * (2 * (size_t)info.header.trackCount + track));
}

uint32_t MovieIndexEntry(const MovieInfo& info, uint32_t entry) {
  return MovieWord(info.tables + 4 * (3 * (size_t)info.header.trackCount + entry));
}

// Entries 1001 and 1500 give offset 1000, size 500 and a keyframe. Frame 0 is not valid, since
// frame - 1 would wrap.
FrameExtent MovieFrameExtent(const MovieInfo& info, uint32_t frame) {
  uint32_t first = MovieIndexEntry(info, frame - 1);
  FrameExtent e;
  e.offset = first & ~1u;
  e.size = (MovieIndexEntry(info, frame) & ~1u) - e.offset;
  e.keyframe = (first & 1) != 0;
  return e;
}

uint32_t MovieWholeFrameRate(const MovieInfo& info) {
  uint64_t num = info.header.rateNumerator, den = info.header.rateDenominator;
  // Half the denominator is added to round to nearest: 30000/1001 gives 30. A rate of 1/4 gives 0,
  // which is raised to 1.
  uint64_t fps = (num + den / 2) / den;
  return fps == 0 ? 1 : fps > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)fps;
}

void MoviePeakRate(const MovieInfo& info, uint32_t fps, uint32_t* peak, uint32_t* frame) {
  uint32_t frames = info.header.frames;
  uint32_t best = 0, start = 1;
  if (fps == 0) fps = 1;
  if (frames > fps) {
    for (uint32_t i = 0; i + fps < frames; i++) {
      // The difference of two entries covers fps packets at once, with no need to add up their
      // sizes.
      uint32_t bytes = MovieIndexEntry(info, i + fps) - MovieIndexEntry(info, i);
      if (bytes > best) {
        best = bytes;
        start = i + 1;
      }
    }
  }
  // When no window gave a peak, as in a movie of at most fps frames, the average is scaled to a
  // second: 10 frames of 5000 bytes in all at 25 fps give 12500.
  if (best == 0) {
    uint64_t all = (uint64_t)(MovieIndexEntry(info, frames) - MovieIndexEntry(info, 0));
    uint64_t perSecond = all * fps / frames;
    best = perSecond > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)perSecond;
    start = 1;
  }
  *peak = best;
  *frame = start;
}

// The cursor moves only on success. A zero length word is a valid packet of 4 bytes that leaves
// the view cleared.
bool NextAudioPacket(const uint8_t** cursor, const uint8_t* end, uint32_t largestDecoded,
                     AudioPacketView* view) {
  const uint8_t* p = *cursor;
  memset(view, 0, sizeof *view);
  if (end - p < 4) return false;
  uint32_t length = MovieWord(p);
  p += 4;
  if (length != 0) {
    // The length counts the decoded-size word but not itself, so 104 means 100 bytes of audio and
    // moves the cursor by 108. Below 4 there would be no room for that word.
    if (length < 4 || length > (uint64_t)(end - p)) return false;
    view->data = p + 4;
    view->bytes = length - 4;
    view->decodedSize = MovieWord(p);
    // Too large a decoded size is only flagged, not refused, so the caller has to test it before
    // decoding into a buffer of the track's largest size.
    view->oversized = view->decodedSize > largestDecoded;
    p += length;
  }
  *cursor = p;
  return true;
}

// The video has no offset of its own, so it is found by stepping over one audio packet per track.
// This reads the track tables, so info must have passed ParseMovieTables; on false, packet->video
// is not set.
bool ParseFramePacket(const MovieInfo& info, const uint8_t* data, uint32_t size,
                      FramePacket* packet) {
  packet->data = data;
  packet->end = data + size;
  const uint8_t* p = data;
  for (uint32_t t = 0; t < info.header.trackCount; t++) {
    AudioPacketView view;
    if (!NextAudioPacket(&p, packet->end, MovieTrackLargestDecoded(info, t), &view)) return false;
  }
  packet->video = p;
  return true;
}
