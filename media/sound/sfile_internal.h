// The sound input's own state and the pieces its files share: the open of each kind, the fetch
// that refills the read buffer, and the conversion that SFileGet runs.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "include/qelutil.h"

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(SFileRecord) == 844, "SFileRecord is 844 bytes");
static_assert(offsetof(SFileRecord, kindName) == 128 && offsetof(SFileRecord, finished) == 256 &&
                  offsetof(SFileRecord, outputRate) == 260 &&
                  offsetof(SFileRecord, outputSamples) == 276 &&
                  offsetof(SFileRecord, sourceRate) == 280 &&
                  offsetof(SFileRecord, sourceSamples) == 296 &&
                  offsetof(SFileRecord, readBuffer) == 300 && offsetof(SFileRecord, readSize) == 312 &&
                  offsetof(SFileRecord, sourceKind) == 320 && offsetof(SFileRecord, nextLeft) == 324 &&
                  offsetof(SFileRecord, interpLeft) == 332 && offsetof(SFileRecord, stepLeft) == 340 &&
                  offsetof(SFileRecord, callback) == 348 && offsetof(SFileRecord, bytesLeft) == 352 &&
                  offsetof(SFileRecord, sourceBytes) == 360 && offsetof(SFileRecord, file) == 368,
              "SFileRecord fields at the offsets tools read");
#endif

enum SFileKind : uint32_t {
  SFileWave = 1,
  SFileKestrix = 2,
  SFileAvi = 3,
  SFileList = 4,
  SFileQuickTime = 5,
  SFileMovieTrack = 6,
};

// Behind the 844-byte record, in the same allocation: what the record has no field for.
struct SFileExtra {
  uint64_t samplesMade;    // 64-bit twins of the record's counters
  uint64_t samplesRead;
  uint32_t capacity;       // bytes of the read buffer
  uint32_t framePeriod;    // of the input's video in 1/100000 s; 0 without video
  bool started;            // the first SFileGet has run
  bool sourceEnded;        // the source gave all it has
  uint64_t discardFirst;   // bytes to discard after a reset (the record keeps 32 bits of it)
  void* aviFile;           // the AVI file the record's stream belongs to
};

inline SFileExtra* SFileExtraOf(SFileRecord* r) { return (SFileExtra*)(r + 1); }

// Reports through the record's callback (when there is one).
void SFileReport(SFileRecord* r, const char* text, uint32_t kind);

// The kinds' opens. Each fills the source format, read size, source bytes, kind and frame period
// and positions the source at the start of its data; false leaves nothing open. *refused is set
// when the input is of the kind but cannot be used (the open then fails with the kind's report).
bool SFileOpenWave(SFileRecord* r, const char* probeName, uint32_t rawFormat, uint64_t skip);
bool SFileOpenKestrix(SFileRecord* r, const char* name, int32_t track, bool* refused);
bool SFileOpenMovie(SFileRecord* r, const char* name, int32_t track, bool* refused);
struct KestrHandle;
struct MovieHandle;
// The sound of an open Kestrix file or movie (which the record then owns; closed on failure).
bool SFileUseKestrix(SFileRecord* r, KestrHandle* h, int32_t track, bool* refused);
bool SFileUseMovie(SFileRecord* r, MovieHandle* m, int32_t track, bool* refused);
// A self-playing program: the movie (or Kestrix file) appended at the offset its text names.
bool SFileOpenProgram(SFileRecord* r, const char* name, int32_t track, bool* refused);
// The offset of the movie in a self-playing program file; false for any other file.
bool SFileProgramMovieOffset(const char* name, uint64_t* offset);
bool SFileOpenAvi(SFileRecord* r, const char* name, int32_t track);
uint32_t SFileFetchAvi(SFileRecord* r, uint32_t room);
void SFileCloseAvi(SFileRecord* r);
// Readers that are built elsewhere and not part of this build yet: lists (and numbered sequences)
// and QuickTime sound. Both report that they are not available by failing.
bool SFileListReaderAvailable();
bool SFileOpenQuickTime(SFileRecord* r, const char* name, int32_t track);

// Bytes of the range: skips and limits the source bytes (start and end in ms, already converted
// from frames). Returns the bytes to skip (0 when the range is ignored).
uint64_t SFileApplyRange(SFileRecord* r, int64_t startMs, int64_t endMs);

// Fetches into the read buffer at buffer[readEnd], at most `room` bytes, from the source's kind.
// Returns the bytes placed; sets extra->sourceEnded when nothing more will come.
uint32_t SFileFetch(SFileRecord* r, uint32_t room);
// Returns the buffer to the start of the source (every kind).
void SFileRewindSource(SFileRecord* r);
void SFileCloseSource(SFileRecord* r);

// Makes at least one source sample frame available in the read buffer; false at the end.
bool SFileRefill(SFileRecord* r);
