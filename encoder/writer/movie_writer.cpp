// The header, the track tables and the index as they lie in the file, and the final move.
#include "encoder/writer/movie_writer.h"

#include <stdio.h>
#include <string.h>

// Each Put function writes 32-bit words at the file's current position, so calls must follow file
// order. WriteMovieStart seeks to 0 and writes header, tables and index, giving the layout that
// MovieTablesOffset and MovieIndexOffset describe. MoveMovieOntoOutput works on names alone;
// ZivoMakeClose calls it after closing the file.
const char kMovieWriteErrorText[] =
    "Zivo couldn't write the temporary file (the drive may be full), so no Zivo file was made.";
const char kNoFramesText[] = "No frame was compressed, so no Zivo file was made.";

bool MakeTempName(const char* output, char* temp) {
  temp[0] = 0;
  if (!output) return false;
  size_t n = strlen(output);
  // The suffix and its terminator take five bytes: a 251-character name gives 251 + 4 = 255 and
  // just fits, one of 252 is refused.
  if (n == 0 || n + 4 >= kMovieNameBytes) return false;
  memcpy(temp, output, n);
  memcpy(temp + n, ".tmp", 5);
  return true;
}

void PutMovieHeader(QelFileHandle* f, const MovieHeader& h) {
  // RewriteHeader overwrites the second to fourth words in one run from offset 4, so they must
  // stay together.
  const uint32_t words[kMovieHeaderBytes / 4] = {
      h.magic,     h.sizeLess8,     h.frames,        h.largestFrame,
      h.indexCount, h.width,        h.height,        h.rateNumerator,
      h.rateDenominator, h.fileFlags, h.trackCount};
  for (uint32_t w : words) QelFilePut32(f, w);
}

void PutLargestPackets(QelFileHandle* f, const ZivoTrackState* tracks, uint32_t count) {
  for (uint32_t t = 0; t < count; t++) QelFilePut32(f, tracks[t].largestPacket);
}

void PutTrackTables(QelFileHandle* f, const ZivoTrackState* tracks, uint32_t count) {
  PutLargestPackets(f, tracks, count);
  for (uint32_t t = 0; t < count; t++) QelFilePut32(f, tracks[t].format);
  for (uint32_t t = 0; t < count; t++) QelFilePut32(f, tracks[t].id);
}

void PutIndexEntries(QelFileHandle* f, const uint32_t* index, uint32_t first, uint32_t last) {
  // The 64-bit counter lets the loop end even when last is 0xFFFFFFFF.
  for (uint64_t i = first; i <= last; i++) QelFilePut32(f, index[i]);
}

void WriteMovieStart(QelFileHandle* f, const MovieHeader& h, const ZivoTrackState* tracks,
                     const uint32_t* index) {
  QelFileSetPos(f, 0);
  PutMovieHeader(f, h);
  PutTrackTables(f, tracks, h.trackCount);
  PutIndexEntries(f, index, 0, h.indexCount);
}

MovieMoveResult MoveMovieOntoOutput(const char* output, const char* temp,
                                    ZivoMakeCallback callback, void* handleArg) {
  int erased = QelFileErase(output);
  if (erased == 0 || erased == 1) {
    if (QelFileRename(output, temp) == 0) return MovieMoved;
    if (callback) callback(ZIVO_ERROR, handleArg, "Zivo couldn't rename the temporary file.");
    return MovieRenameFailed;
  }
  if (callback) {
    // Holds two names of up to 255 characters each and the wording around them.
    char text[2 * kMovieNameBytes + 96];
    snprintf(text, sizeof text, "Zivo couldn't overwrite, '%s', so the new Zivo file is called: '%s'.",
             output, temp);
    callback(ZIVO_ERROR, handleArg, text);
  }
  return MovieKeptUnderTemp;
}
