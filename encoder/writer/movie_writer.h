// Writing a movie file's fixed parts and putting the finished file in place; shared by the encoder
// and the sound-track mixer.
//
// A movie is written under the output name with ".tmp" appended: the header, the three track
// tables and the frame index first (placeholders until the frames are known), then the frame
// packets. At the end the output name is deleted and the temporary file moved onto it; a file
// that failed on the way is deleted instead, so an existing output is never replaced by it.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "codec/video/movie_format.h"
#include "encoder/writer/track_state.h"
#include "include/qelutil.h"
#include "include/zivomake.h"

enum { kMovieNameBytes = 256 };

// "ZIVi", the revision every new movie gets.
const uint32_t kMagicZIVi = 0x6956495Au;

// Where the tables and the index lie.
inline uint64_t MovieTablesOffset() { return kMovieHeaderBytes; }
inline uint64_t MovieIndexOffset(uint32_t trackCount) {
  return kMovieHeaderBytes + 12 * (uint64_t)trackCount;
}

// The output name with ".tmp" appended, into temp (kMovieNameBytes); false, with temp empty, when
// either name would not fit.
bool MakeTempName(const char* output, char* temp);

// The eleven header words at the file's position.
void PutMovieHeader(QelFileHandle* f, const MovieHeader& h);
// Track table 1 alone (each track's largest decoded size), or all three tables, at the position.
void PutLargestPackets(QelFileHandle* f, const ZivoTrackState* tracks, uint32_t count);
void PutTrackTables(QelFileHandle* f, const ZivoTrackState* tracks, uint32_t count);
// Index entries first to last (inclusive) at the position.
void PutIndexEntries(QelFileHandle* f, const uint32_t* index, uint32_t first, uint32_t last);
// Header, tables and the whole index from offset 0.
void WriteMovieStart(QelFileHandle* f, const MovieHeader& h, const ZivoTrackState* tracks,
                     const uint32_t* index);

// The text of a write that failed: what the callback gets when the file could not be written.
extern const char kMovieWriteErrorText[];
// A close before any frame was written.
extern const char kNoFramesText[];

enum MovieMoveResult { MovieMoved, MovieKeptUnderTemp, MovieRenameFailed };

// Deletes the output and moves the temporary file onto it, reporting a failure through the
// callback (kind 2, with handleArg): "couldn't overwrite" keeps the movie under the temporary
// name; a failed rename leaves it there too.
MovieMoveResult MoveMovieOntoOutput(const char* output, const char* temp,
                                    ZivoMakeCallback callback, void* handleArg);
