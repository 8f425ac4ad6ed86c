// ZivoMix: the frame-by-frame copy of a movie with its sound tracks rearranged, the header, tables
// and index written once every frame is known, and the move onto the output name.
//
// The temporary file starts with a header whose magic and largest frame are 0, so it is not taken
// for a movie while it is written; the real header comes at the end. A mix that fails anywhere
// (damaged input, no memory, a write error, an output past what the index can address) is
// reported once and leaves only the output name as it was: the temporary file is deleted.
#include <stdio.h>
#include <string.h>

#include "encoder/mixer/mixer.h"
#include "encoder/writer/movie_writer.h"
#include "encoder/video/worker_stage.h"
#include "encoder/writer/zivomake_record.h"
#include "util/qelfile_internal.h"
#include "util/text.h"

namespace {

const char kMixCreateText[] =
    "Couldn't create temporary file.\n\nSome possible reasons for this error include:\n"
    "  1) mixing to a read-only drive (like a CD-ROM),\n"
    "  2) mixing to a drive that is full (out of disk space), or\n"
    "  3) mixing multiple files to the same Zivo output filename.";
const char kMemoryText[] = "Out of memory!";
const char kTooLargeText[] =
    "The mixed Zivo file would be larger than the format can hold, so no Zivo file was made.";
const int32_t kOutputBuffer = 262144;
const uint64_t kLargestBlock = 0xFFFF0000u;

struct MixState {
  const MixRequest* r;
  MixInput in;
  MixSlots slots;
  QelFileHandle* out;
  MixProgress progress;
  uint8_t* block;       // the frame buffer and every per-track and per-frame list
  uint8_t* frame;
  uint32_t* index;      // the output's index, N + 1 entries
  MixFramePackets packets;
  uint8_t* used;        // per descriptor
  uint32_t largestFrame;
  bool stopped;
};

void Report(const MixState& m, const char* text) {
  if (m.r->callback) m.r->callback(ZIVO_ERROR, (void*)&m.progress, text);
}

// Pieces of the one block, each 32-byte aligned.
uint64_t Piece(uint64_t* total, uint64_t bytes) {
  uint64_t at = *total;
  *total += (bytes + 31) & ~(uint64_t)31;
  return at;
}

bool AllocateLists(MixState* m) {
  const MovieHeader& h = m->in.info.header;
  uint64_t tracks = h.trackCount, slots = tracks + m->r->descCount, total = 0;
  uint64_t frameAt = Piece(&total, m->in.largestFrame);
  uint64_t stateAt = Piece(&total, slots * sizeof(ZivoTrackState));
  uint64_t inputSlotAt = Piece(&total, tracks * 4);
  uint64_t slotDescAt = Piece(&total, slots * 4);
  uint64_t startAt = Piece(&total, tracks * 4);
  uint64_t bytesAt = Piece(&total, tracks * 4);
  uint64_t indexAt = Piece(&total, 4 * ((uint64_t)h.indexCount + 1));
  uint64_t usedAt = Piece(&total, m->r->descCount);
  if (total > kLargestBlock) return false;
  m->block = (uint8_t*)qelmalloc((uint32_t)total);
  if (!m->block) return false;
  memset(m->block, 0, (size_t)total);
  m->frame = m->block + frameAt;
  m->slots.tracks = (ZivoTrackState*)(void*)(m->block + stateAt);
  m->slots.inputSlot = (uint32_t*)(void*)(m->block + inputSlotAt);
  m->slots.slotDesc = (uint32_t*)(void*)(m->block + slotDescAt);
  m->packets.start = (uint32_t*)(void*)(m->block + startAt);
  m->packets.bytes = (uint32_t*)(void*)(m->block + bytesAt);
  m->index = (uint32_t*)(void*)(m->block + indexAt);
  m->used = m->block + usedAt;
  return true;
}

MovieHeader OutputHeader(const MixState& m, uint32_t magic, uint32_t sizeLess8,
                         uint32_t largestFrame) {
  MovieHeader h = m.in.info.header;
  h.magic = magic;
  h.sizeLess8 = sizeLess8;
  h.largestFrame = largestFrame;
  h.trackCount = m.slots.count;
  return h;
}

// Frame k (from 0): the input's packet read, its sound packets placed, the output's packet
// written. Null when done, else the text to report.
const char* CopyFrame(MixState* m, uint32_t k, char* text, uint32_t size) {
  const MovieInfo& info = m->in.info;
  const MovieHeader& h = info.header;
  QelFileHandle* out = m->out;
  uint64_t begin = QelFileGetPos(out);
  m->progress.frame = k;
  m->progress.bytes = (uint32_t)begin;
  if (m->r->callback && m->r->callback(ZIVO_PROGRESS, &m->progress, "") != 0) m->stopped = true;

  FrameExtent e = MovieFrameExtent(info, k + 1);
  if (QelFileGetNB(m->in.file, m->frame, e.size) != e.size ||
      !FindFramePackets(m->in, m->frame, e.size, &m->packets)) {
    snprintf(text, size, "The input Zivo file is damaged at frame %u, so no Zivo file was made.",
             k + 1);
    return text;
  }
  // The index holds 32-bit offsets: the frame must end where an entry can still point.
  uint64_t bound = begin + e.size;
  for (uint32_t s = 0; s < m->slots.count; s++)
    if (m->slots.slotDesc[s] != kNoSlot)
      bound += AudioPacketBound(m->slots.tracks[s], k, h.rateNumerator, h.rateDenominator);
  if (bound > m->r->fileLimit) return kTooLargeText;

  m->index[k] = (uint32_t)begin | (MovieIndexEntry(info, k) & 1);
  bool coded = true;
  for (uint32_t t = 0; t < h.trackCount; t++) {
    uint32_t s = m->slots.inputSlot[t];
    if (s == kNoSlot) continue;
    if (m->slots.slotDesc[s] == kNoSlot) {
      QelFilePutNB(out, m->frame + m->packets.start[t], m->packets.bytes[t]);
    } else {
      coded &= WriteAudioPacket(out, &m->slots.tracks[s], k, h.rateNumerator, &m->progress,
                                h.rateDenominator);
    }
  }
  for (uint32_t s = m->slots.fromInput; s < m->slots.count; s++)
    coded &= WriteAudioPacket(out, &m->slots.tracks[s], k, h.rateNumerator, &m->progress,
                              h.rateDenominator);
  QelFilePutNB(out, m->frame + m->packets.video, e.size - m->packets.video);
  uint64_t end = QelFileGetPos(out);
  m->index[k + 1] = (uint32_t)end | (MovieIndexEntry(info, k + 1) & 1);
  if (end - begin > m->largestFrame) m->largestFrame = (uint32_t)(end - begin);
  if (!coded) return kMemoryText;
  if (out->writeError) return kMovieWriteErrorText;
  return nullptr;
}

}  // namespace

uint32_t MixMovie(const MixRequest& r) {
  if (r.descCount == 0) return 0;
  TakeSystemThreadCount();
  MixState m;
  memset(&m, 0, sizeof m);
  m.r = &r;
  uint32_t rateNumerator = r.rateNumerator, rateDenominator = r.rateDenominator;
  if (rateNumerator != 0 && rateDenominator != 0) ReduceUnsigned(&rateNumerator, &rateDenominator);
  if (const char* problem =
          OpenMixInput(r.input, r.headerOffset, rateNumerator, rateDenominator, &m.in)) {
    Report(m, problem);
    return 0;
  }
  char text[512];
  const char* problem = nullptr;
  char temp[kMovieNameBytes];
  if (!r.descs) {
    problem = "The sound tracks are missing.";
  } else if (!MakeTempName(r.output, temp)) {
    problem = "The output file name is missing or too long.";
  } else if (!AllocateLists(&m)) {
    problem = kMemoryText;
  } else {
    problem = PlanMixSlots(m.in.info, r.descs, r.descCount, m.used, &m.slots, text, sizeof text);
  }
  if (!problem) {
    m.out = QelFileCreate(kOutputBuffer, temp);
    if (!m.out) problem = kMixCreateText;
  }
  if (problem) {
    Report(m, problem);
    CloseMixInput(&m.in);
    qelfree(m.block);
    return 0;
  }
  bool built = BuildMixSlots(m.in.info, r.descs, r.delay, &m.slots);
  MarkMixDescriptors(r.descs, m.used, r.descCount);
  if (!built) problem = kMemoryText;

  const MovieHeader& h = m.in.info.header;
  if (!problem) {
    // Not recognisable as a movie until the end: magic 0 and largest frame 0.
    WriteMovieStart(m.out, OutputHeader(m, 0, 0, 0), m.slots.tracks, m.index);
    for (uint32_t k = 0; k < h.frames && !problem && !m.stopped; k++)
      problem = CopyFrame(&m, k, text, sizeof text);
  }
  CloseMixInput(&m.in);
  uint64_t size = 0;
  if (!problem) {
    size = QelFileSize(m.out);
    WriteMovieStart(m.out, OutputHeader(m, h.magic, (uint32_t)(size - 8), m.largestFrame),
                    m.slots.tracks, m.index);
  }
  FreeMixSlots(&m.slots);
  bool written = QelFileCloseChecked(m.out);
  if (!problem && !written) problem = kMovieWriteErrorText;
  if (problem) Report(m, problem);
  if (problem || m.stopped) {
    QelFileErase(temp);
  } else {
    MoveMovieOntoOutput(r.output, temp, r.callback, &m.progress);
  }
  qelfree(m.block);
  return problem ? 0 : (uint32_t)size;
}

extern "C" uint32_t QELAPI ZivoMix(const char* input, const char* output, uint32_t headerOffset,
                                   uint32_t rateNumerator, uint32_t rateDenominator,
                                   int32_t delay, uint32_t trackCount, ZivoTrackDesc* tracks,
                                   ZivoMakeCallback callback) {
  MixRequest r = {input,  output,     headerOffset, rateNumerator, rateDenominator,
                  delay,  trackCount, tracks,       callback,      kMovieFileLimit};
  return MixMovie(r);
}
