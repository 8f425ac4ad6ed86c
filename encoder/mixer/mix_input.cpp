// Reading and checking the mixer's input: the header at its offset, the tables and index through
// the format module, and each frame's sound packets before they are copied.
#include <string.h>

#include "encoder/mixer/mixer.h"

const char kMixOpenText[] = "Couldn't open input Zivo file.";
const char kMixNotZivoText[] = "Input file isn't a Zivo file.";

namespace {

const int32_t kInputBuffer = 262144;
const int32_t kReadAccess = 250;
const uint32_t kMagicStem = 'Z' | 'I' << 8 | 'V' << 16;
const uint32_t kLargestBlock = 0xFFFF0000u;

const char kDamagedText[] =
    "The input Zivo file is damaged (its header, track tables and frame index don't fit "
    "together), so no Zivo file was made.";

bool ReadExactly(QelFileHandle* f, void* to, uint32_t count) {
  return QelFileGetNB(f, to, count) == count;
}

}  // namespace

const char* OpenMixInput(const char* name, uint32_t headerOffset, uint32_t rateNumerator,
                         uint32_t rateDenominator, MixInput* in) {
  memset(in, 0, sizeof *in);
  QelFileHandle* f = name ? QelFileOpen(kInputBuffer, name, kReadAccess) : nullptr;
  if (!f) return kMixOpenText;
  in->file = f;
  in->base = headerOffset;
  uint64_t fileBytes = QelFileSize(f);
  uint8_t head[kMovieHeaderBytes];
  const char* problem = nullptr;
  if (fileBytes < in->base + kMovieHeaderBytes) {
    problem = kMixNotZivoText;
  } else {
    QelFileSetPos(f, in->base);
    uint32_t magic = ReadExactly(f, head, sizeof head) ? MovieWord(head) : 0;
    char revision = (char)(magic >> 24);
    if ((magic & 0xFFFFFF) != kMagicStem || revision < 'f' || revision > 'i')
      problem = kMixNotZivoText;
  }
  if (!problem) {
    // The sound of new tracks is timed by the rate in use, so that is the one checked.
    if (rateNumerator != 0 && rateDenominator != 0) {
      const uint32_t words[2] = {rateNumerator, rateDenominator};
      for (int w = 0; w < 2; w++)
        for (int b = 0; b < 4; b++)
          head[offsetof(MovieHeader, rateNumerator) + 4 * w + b] = (uint8_t)(words[w] >> (8 * b));
    }
    MovieStatus status = ParseMovieHeader(head, fileBytes - in->base, &in->info);
    if (status == MovieNoFrames) problem = MovieStatusText(MovieNoFrames);
    else if (status != MovieOk) problem = kDamagedText;
  }
  if (!problem) {
    // The format module bounded the tables by the file, so this allocation is as well.
    uint32_t bytes = in->info.tablesBytes;
    in->tables = bytes <= kLargestBlock ? (uint8_t*)qelmalloc(bytes) : nullptr;
    if (!in->tables) {
      problem = "Out of memory!";
    } else if (!ReadExactly(f, in->tables, bytes) ||
               ParseMovieTables(&in->info, in->tables) != MovieOk) {
      problem = kDamagedText;
    } else {
      // Frames are read back to back from behind the index, and every packet keeps the 4-byte
      // alignment that leaves bit 0 of an index entry free for the keyframe flag.
      const MovieInfo& info = in->info;
      uint64_t indexEnd = kMovieHeaderBytes + (uint64_t)info.tablesBytes;
      if ((MovieIndexEntry(info, 0) & ~1u) != indexEnd) problem = kDamagedText;
      for (uint32_t k = 0; !problem && k <= info.header.frames; k++)
        if (MovieIndexEntry(info, k) & 2) problem = kDamagedText;
      in->largestFrame = info.largestPacket;
    }
  }
  if (problem) CloseMixInput(in);
  return problem;
}

void CloseMixInput(MixInput* in) {
  if (in->file) QelFileClose(in->file);
  qelfree(in->tables);
  in->file = nullptr;
  in->tables = nullptr;
}

bool FindFramePackets(const MixInput& in, const uint8_t* packet, uint32_t size,
                      MixFramePackets* out) {
  const uint8_t* at = packet;
  const uint8_t* end = packet + size;
  for (uint32_t t = 0; t < in.info.header.trackCount; t++) {
    const uint8_t* before = at;
    AudioPacketView view;
    if (!NextAudioPacket(&at, end, MovieTrackLargestDecoded(in.info, t), &view)) return false;
    if (view.data && view.bytes % 4 != 0) return false;
    out->start[t] = (uint32_t)(before - packet);
    out->bytes[t] = (uint32_t)(at - before);
  }
  out->video = (uint32_t)(at - packet);
  return true;
}
