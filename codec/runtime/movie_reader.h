// The movie reader: the decoder's only access to a movie file. It reads the header and tables at
// open, each frame's packet on request, and keeps a read-ahead ring of whole 8192-byte pieces that
// a background step fills (on the reading service thread, or in the caller's idle moments). It can
// delay its reads to simulate a slow device.
//
// The ring holds exactly the file bytes from the logical position (the next byte the decoder
// consumes) up to the file position (the next byte read from the file). The decoder copies out of
// it without the reading lock; the counts that both sides change are atomic.
#pragma once
#include <stdint.h>

#include <atomic>

#include "platform/plat.h"

enum { kReaderPiece = 8192 };

struct MovieReader;

// Installed by the movie's open: the reading lock (the reading service node's mutex).
struct MovieReaderHooks {
  void (*lock)(void* context);
  int (*tryLock)(void* context);  // 1 when taken, or when there is nothing to take
  void (*unlock)(void* context);
  void (*idle)(void* context);
  void* context;
};

struct MovieReader {
  // flags
  std::atomic<bool> endReached;   // a read returned fewer bytes than asked; final
  std::atomic<bool> readingNow;   // set around a background read
  std::atomic<bool> decoderBusy;  // set by the decoder while it decodes or steps a frame
  // statistics (ms and bytes)
  std::atomic<uint32_t> bytesRead, readingTime, foregroundTime, idleTime, busyTime, highestFill;
  // ring
  uint32_t ringSize;              // a multiple of kReaderPiece; 0 = no ring
  std::atomic<uint32_t> fillTarget, filled, freeBytes;
  uint8_t *ringStart, *ringEnd, *readPointer, *writePointer;
  // file
  PlatFile file;
  bool callerOwnsFile;
  bool open;
  uint64_t base;                  // where the movie starts in the file
  uint32_t filePosition;          // next byte read from the file, relative to base
  uint32_t logicalPosition;       // next byte the decoder consumes
  uint32_t totalBytes;            // the movie's size: header size less 8, plus 8
  // simulation
  uint32_t speed;                 // bytes a second; 0 = none
  int32_t debt;                   // ms still owed to the simulated device
  MovieReaderHooks hooks;
};

// Clears the record and opens the file: by name (read sharing, then read and write sharing), or,
// with byHandle, the caller's handle at its current position. False when it cannot be opened.
bool OpenMovieReader(MovieReader* r, const char* name, PlatFile handle, bool byHandle);
// Reads at offset (-1: continue) relative to the movie's start; returns the bytes read.
uint32_t MovieReaderReadHeader(MovieReader* r, int64_t offset, void* dst, uint32_t bytes);
// A frame's bytes at offset (-1: continue), through the ring where it holds them.
uint32_t MovieReaderReadFrame(MovieReader* r, uint32_t frame, int64_t offset, void* dst,
                              uint32_t bytes);
uint32_t MovieReaderRoundRing(uint32_t bytes);
void MovieReaderSetRing(MovieReader* r, uint8_t* ring, uint32_t bytes, uint32_t totalBytes,
                        uint32_t speed);
// One piece into the ring: its bytes (kReaderPiece, or fewer at the file's end), 0 when nothing
// was read (ring full, too little left, end reached, no file), -1 when the lock was busy.
int32_t MovieReaderStep(MovieReader* r);
void MovieReaderClose(MovieReader* r);

// (filled + 1) x 100 / (fill target + 1): how full the ring is against what it should hold.
uint32_t MovieReaderFillPercent(const MovieReader* r);

// The simulated device: after a read of n bytes that started at t0, waits until n bytes would
// have taken that long at the set speed, carrying any surplus over as a negative debt.
void MovieReaderSimulateSpeed(MovieReader* r, uint32_t bytes, uint32_t t0);

// Moves an open reader into its place in the movie's record (the header is read before that
// record exists).
void MovieReaderTransfer(MovieReader* to, const MovieReader* from);
