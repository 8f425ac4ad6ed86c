// ZivoMake: checks what the caller asks for against what a movie file can hold, creates the
// temporary file and builds the record with all its buffers in one block.
#include <stdio.h>
#include <string.h>

#include <new>

#include "encoder/writer/movie_writer.h"
#include "encoder/video/worker_stage.h"
#include "encoder/writer/zivomake_record.h"
#include "util/text.h"

namespace {

// ZivoMake refuses a bad request before it touches the disk, then creates the temporary file, adds
// up the sizes of all buffers with Layout and allocates them as one block. The offsets Layout
// returned become the record's pointers, the tracks are built, and a placeholder header, tables
// and index go to the file. A failure after the file exists closes and erases it and returns null.
// On success the caller gets the address of pub, the record's first member, which MakeRecord casts
// back.
const char kCreateText[] =
    "Couldn't create temporary file.\n\nSome possible reasons for this error include:\n"
    "  1) compressing to a read-only drive (like a CD-ROM),\n"
    "  2) compressing to a drive that is full (out of disk space), or\n"
    "  3) compressing multiple files to the same Zivo output filename.";
const char kMemoryText[] = "Out of memory!";
const uint32_t kFileBuffer = 131072;
// The largest single block asked of qelmalloc.
const uint64_t kMaxBlock = 0xFFFF0000u;

struct MovieRequest {
  uint32_t width, height, frames, rateNumerator, rateDenominator, trackCount, settings;
  const ZivoTrackDesc* tracks;
};

// Null when the movie can be written, else why not (into text).
const char* Refusal(const MovieRequest& m, const char* name, char* text, uint32_t size) {
  // Built only to test the length; ZivoMake makes the name again for use once the request has
  // passed.
  char temp[kMovieNameBytes];
  if (!MakeTempName(name, temp)) return "The output file name is missing or too long.";
  if (m.width == 0 || m.height == 0 || m.width > kMaxMovieWidth) {
    snprintf(text, size,
             "A Zivo file can't hold a picture of %u x %u pixels: its width must be 1 to %u and "
             "its height at least 1.",
             m.width, m.height, (uint32_t)kMaxMovieWidth);
    return text;
  }
  // A movie of no frames or of a zero rate is one the decoder refuses to open: writing it would
  // report success for a file nobody can play.
  if (m.frames == 0) return "A Zivo file needs at least one frame.";
  if (m.rateDenominator == 0) return "The frame rate's denominator must not be 0.";
  if (m.rateNumerator == 0) return "A Zivo file needs a frame rate above 0.";
  if (m.trackCount != 0 && !m.tracks) return "The sound tracks are missing.";
  // The first track with a problem decides the text, and the tracks after it are not looked at.
  for (uint32_t t = 0; t < m.trackCount; t++) {
    if (const char* problem = TrackDescProblem(m.tracks[t], t + 1, text, size)) return problem;
    if (!m.tracks[t].read) {
      snprintf(text, size, "Sound track %u has no read callback.", t + 1);
      return text;
    }
  }
  return nullptr;
}

// Pieces of the one block, each 32-byte aligned.
struct Layout {
  uint64_t total = 0;
  // Returns the offset where the piece starts and moves total on to the next multiple of 32: 100
  // bytes take 128. A request for 0 bytes takes no room and returns the offset the next piece will
  // get.
  uint64_t Take(uint64_t bytes) {
    uint64_t at = total;
    total += (bytes + 31) & ~(uint64_t)31;
    return at;
  }
};

// The video encoder's progress hook. It marks the report with 0xFFFFFFFF in place of a frame
// number and hands the callback's answer back to the encoder, where ReportMakeProgress would set
// the cancel flag itself. Without a callback the answer is 0.
uint32_t ReportPlaneStage(void* context, const char* text) {
  ZivoMakeRecord* r = (ZivoMakeRecord*)context;
  r->pub.progressFrame = 0xFFFFFFFFu;
  return r->callback ? r->callback(ZIVO_PROGRESS, &r->pub, text) : 0;
}

}  // namespace

extern "C" ZivoMakeHandle* QELAPI ZivoMake(const char* outputName, int32_t pitch, uint32_t width,
                                           uint32_t height, uint32_t frames, uint32_t keyInterval,
                                           uint32_t settings, uint32_t rateNumerator,
                                           uint32_t rateDenominator, uint32_t trackCount,
                                           const ZivoTrackDesc* tracks, int32_t lookahead,
                                           ZivoMakeCallback callback) {
  TakeSystemThreadCount();
  MovieRequest request = {width, height, frames, rateNumerator, rateDenominator,
                          trackCount, settings, tracks};
  char text[256];
  if (const char* refusal = Refusal(request, outputName, text, sizeof text)) {
    if (callback) callback(ZIVO_ERROR, nullptr, refusal);
    return nullptr;
  }
  // A local copy of the names: it serves the callback before there is a record, and still names
  // the file to erase once a failed record has been destroyed.
  ZivoMakeHandle names;
  memset(&names, 0, sizeof names);
  memcpy(names.outputName, outputName, strlen(outputName) + 1);
  MakeTempName(outputName, names.tempName);

  QelFileHandle* file = QelFileCreateWithRead(kFileBuffer, names.tempName);
  if (!file) {
    if (callback) callback(ZIVO_ERROR, &names, kCreateText);
    return nullptr;
  }

  if (rateNumerator == 0) {
    rateDenominator = 1;
  } else {
    ReduceUnsigned(&rateNumerator, &rateDenominator);
  }
  // settings is read by decimal digits: the hundreds digit asks for grey, anything from 1000 up
  // for alpha, and the last two digits are the scale mode. So 1104 means grey, alpha and scale
  // mode 4.
  uint32_t movieFlags = ((settings / 100) % 10 ? (uint32_t)FileGrey : 0u) |
                        (settings / 1000 ? (uint32_t)FileAlpha : 0u);
  // Clamped while still signed, so a negative lookahead gives 2 slots, not 64; 100 gives 64.
  uint32_t slots = lookahead <= kMinLookahead ? (uint32_t)kMinLookahead
                   : lookahead > kMaxLookahead ? (uint32_t)kMaxLookahead
                                               : (uint32_t)lookahead;

  VideoGeometry g;
  bool sized = VideoGeometryFor(width, height, &g);
  // A picture that VideoGeometryFor turns down leaves this at 0, which skips the allocation below
  // and ends in the out-of-memory report.
  uint64_t videoBytes = sized ? VideoEncoderBufferBytes(g) : 0;
  Layout layout;
  layout.Take(sizeof(ZivoMakeRecord));
  // Widened before adding 1, so that 0xFFFFFFFF frames give an oversized total, which is refused,
  // and not a count wrapped to 0.
  uint64_t indexAt = layout.Take(4 * ((uint64_t)frames + 1));
  uint64_t tracksAt = layout.Take((uint64_t)trackCount * sizeof(ZivoTrackState));
  // Offset 0 stands for a plane the movie lacks. No real plane can have it, because the record
  // itself lies at the start of the block.
  uint64_t planeAt[kMaxLookahead][kEncoderPlanes] = {};
  for (uint32_t s = 0; sized && s < slots; s++)
    for (uint32_t p = 0; p < kEncoderPlanes; p++)
      if (EncoderPlanePresent(movieFlags, p))
        planeAt[s][p] = layout.Take((uint64_t)EncoderPlaneWidth(g, p) * EncoderPlaneHeight(g, p));
  uint64_t videoAt = layout.Take(videoBytes);
  uint8_t* block = nullptr;
  // The limit also keeps the cast of the total to 32 bits exact.
  if (sized && videoBytes != 0 && layout.total <= kMaxBlock)
    block = (uint8_t*)qelmalloc((uint32_t)layout.total);
  if (!block) {
    if (callback) callback(ZIVO_ERROR, nullptr, kMemoryText);
    QelFileClose(file);
    QelFileErase(names.tempName);
    return nullptr;
  }

  // The record sits at the start of the block, so freeing the record's address frees every buffer
  // with it. The parentheses zero the fields that have no initial value of their own, and
  // trackCount, indexOnDisk and the queue's count rely on that.
  ZivoMakeRecord* r = new (block) ZivoMakeRecord();
  r->pub = names;
  r->pub.declaredFrames = frames;
  r->width = width;
  r->height = height;
  r->rateNumerator = rateNumerator;
  r->rateDenominator = rateDenominator;
  r->movieFlags = movieFlags;
  r->scaleMode = settings % 100;
  r->pitch = pitch;
  r->lookahead = slots;
  r->geometry = g;
  r->index = (uint32_t*)(void*)(block + indexAt);
  memset(r->index, 0, 4 * ((size_t)frames + 1));
  r->tracks = (ZivoTrackState*)(void*)(block + tracksAt);
  r->keyInterval = keyInterval;
  r->keyCountdown = keyInterval;
  r->file = file;
  r->fileLimit = kMovieFileLimit;
  r->callback = callback;
  for (uint32_t s = 0; s < slots; s++)
    for (uint32_t p = 0; p < kEncoderPlanes; p++)
      r->queue.planes[s].plane[p] = planeAt[s][p] ? block + planeAt[s][p] : nullptr;
  VideoEncoderStateInit(&r->video, g, movieFlags, block + videoAt);
  r->video.progress = ReportPlaneStage;
  r->video.progressContext = r;

  for (uint32_t t = 0; t < trackCount; t++) {
    if (!InitTrackState(tracks[t], &r->tracks[t], frames, rateNumerator, rateDenominator)) {
      // Only tracks already built are counted: if the third fails, t is 2 and DestroyMakeRecord
      // frees the first two. InitTrackState has cleaned up after the failed one.
      r->trackCount = t;
      DestroyMakeRecord(r);
      if (callback) callback(ZIVO_ERROR, nullptr, kMemoryText);
      QelFileClose(file);
      QelFileErase(names.tempName);
      return nullptr;
    }
    r->trackCount = t + 1;
  }

  // The size, frame count and largest frame stay 0 until RewriteHeader fills them in. indexCount
  // is the declared number of frames, so the whole index has its place before any packet is
  // written.
  MovieHeader header = {};
  header.magic = kMagicZIVi;
  header.indexCount = frames;
  header.width = width;
  header.height = height;
  header.rateNumerator = rateNumerator;
  header.rateDenominator = rateDenominator;
  // Only the three bits readers take of the scale mode reach the file.
  header.fileFlags = ((r->scaleMode & 7) << kFileScaleShift) | movieFlags;
  header.trackCount = trackCount;
  {
    std::lock_guard<std::recursive_mutex> hold(r->fileLock);
    WriteMovieStart(file, header, r->tracks, r->index);
  }
  return &r->pub;
}
