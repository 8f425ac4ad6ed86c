// Video block decoding: a frame is a sequence of runs over the picture's 4x4 blocks in row-major
// order, each run one block-type value (type, run length, solid colour) followed by the data of
// its blocks. The output description comes from KestrSetOutput.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "codec/video/bitreader.h"
#include "oldformat/kestr_trees.h"

enum { KestrMonoBlock = 0, KestrFullBlock = 1, KestrSkipBlock = 2, KestrSolidBlock = 3 };

// Format byte: bit 7 for 15/16-bit pixels (0x80 555, 0xC0 565), bit 1 for a "KSX4" file.
enum { KestrFormatHiColour = 0x80, KestrFormatVersion4 = 2 };

// The output description, followed in the same block by the change map (mapBytes bytes) and, for
// 15/16-bit output, the hi-colour table.
struct KestrBlitParams {
  uint8_t doubled;      // 1 when each stored row is written to two consecutive output lines
  uint8_t format;
  uint8_t spare[2];
  uint8_t* destination; // the picture's top-left pixel
  uint32_t blocksPerRow;
  uint32_t blockRows;
  int32_t blockStep;    // from a block's first line to the next block's first line
  int32_t lastRowStep;  // from a block's first line to its last line
  int32_t lineStep;     // from one output line of a block to the next
  int32_t rowStep;      // from past a block row's last block to the next block row's first line
  uint32_t mapBytes;
  uint16_t* hicolour;   // the table the writers use, or null for 8-bit output
};

inline uint8_t* KestrChangeMap(KestrBlitParams* p) { return reinterpret_cast<uint8_t*>(p + 1); }

extern const uint16_t KestrRunLengths[64];

// Decodes one frame's video data (`bytes` bytes) into the output. False when the data was
// damaged: it ended before every block was done (decoding stops there, keeping what was written)
// or asked a tree the file does not carry.
bool KestrDecodeVideo(const uint8_t* data, uint32_t bytes, KestrWorkArea* wa, KestrBlitParams* p);

// ---- Block writers (kestr_writers.cpp) ----------------------------------------------------------
struct KestrVideoState {
  BitReader br;
  KestrWorkArea* wa;
  uint8_t* at;             // the current block's first line
  uint32_t blocksLeft;     // in the current block row
  uint32_t rowsLeft;       // block rows not finished
  uint32_t blocksPerRow;
  ptrdiff_t lineStep;
  ptrdiff_t rowStep;
  const uint16_t* hicolour;
  bool done;               // every block of the picture is done, or decoding stopped
  bool damaged;
};

// Writes up to `run` blocks of one type; `value` is the run's block-type value.
typedef void (*KestrRunWriter)(KestrVideoState* s, uint32_t run, uint32_t value);

// The writers of one output form, indexed by block type.
struct KestrWriterSet {
  KestrRunWriter byType[4];
};

const KestrWriterSet* KestrPickWriters(bool hiColour, bool doubled, bool version4);
