// A track's sample tables, expanded at open into running totals so that every look-up (a
// sample's place in the file, its time, the sample shown at a time) is a binary search.
#pragma once
#include <stdint.h>

#include "media/quicktime/qt_atoms.h"

struct QtSampleTable {
  uint32_t sampleCount;
  uint32_t constantSize;      // the common sample size, or 0 when each sample has its own
  uint32_t unitBytes;         // when not 0, every sample counts this many bytes (sound)
  uint64_t* sizeStart;        // own sizes: sampleCount + 1 running totals of the sizes
  uint32_t chunkCount;
  uint64_t* chunkOffset;      // chunkCount file offsets
  uint32_t* chunkFirstSample; // chunkCount + 1, the last one sampleCount
  uint32_t timeRuns;
  uint32_t* runFirstSample;   // timeRuns + 1
  uint64_t* runStartTime;     // timeRuns + 1, in the media's time scale
  uint32_t* runDelta;         // timeRuns
  uint64_t mediaDuration;     // the end of the last sample
  uint32_t descriptionIndex;  // the one sample description every chunk uses (from 1)
};

// Allocation of a table of count entries of elemSize bytes with 64-bit size arithmetic; none when
// it would not fit the allocator or count is 0.
void* QtAllocArray(uint64_t count, uint32_t elemSize);

// Reads stsz or stz2, stco or co64, stsc and stts of a sample table atom's body. False for a
// missing table, counts beyond their atoms, chunk runs that do not account for every sample,
// times that overflow 64 bits, or more than one sample description in use.
bool QtReadSampleTable(QtSpan stbl, QtSampleTable* t);
void QtFreeSampleTable(QtSampleTable* t);

// True when every chunk lies inside a file of the given size (after unitBytes is set).
bool QtChunksInside(const QtSampleTable* t, uint64_t fileSize);

uint64_t QtSampleSize(const QtSampleTable* t, uint32_t s);
uint64_t QtSampleOffset(const QtSampleTable* t, uint32_t s);
// The chunk holding sample s (s below sampleCount).
uint32_t QtChunkOfSample(const QtSampleTable* t, uint32_t s);
uint64_t QtSampleTime(const QtSampleTable* t, uint32_t s);
// The sample shown at a media time: the last one starting at or before it (the last sample
// beyond the end).
uint32_t QtSampleAtTime(const QtSampleTable* t, uint64_t time);
