// The QelFileHandle state machine shared by the open/position, transfer and by-name files.
#pragma once
#include <stdint.h>

#include "include/qelutil.h"
#include "platform/plat.h"

// The public record plus what only this code reads. Callers never allocate a handle, so the
// extra field after the public layout is ours alone.
struct QelFileRecord {
  QelFileHandle pub;
  uint32_t sawEnd;  // a read found no more bytes: the handle reports its end from then on
};

static_assert(offsetof(QelFileRecord, pub) == 0, "the public record comes first");
#if defined(_WIN32) && !defined(_WIN64)
// The layout that tools reading the record in place rely on (32-bit Windows).
static_assert(offsetof(QelFileHandle, handle) == 0, "layout");
static_assert(offsetof(QelFileHandle, writeError) == 4, "layout");
static_assert(offsetof(QelFileHandle, name) == 8, "layout");
static_assert(offsetof(QelFileHandle, buffer) == 136, "layout");
static_assert(offsetof(QelFileHandle, capacity) == 140, "layout");
static_assert(offsetof(QelFileHandle, valid) == 144, "layout");
static_assert(offsetof(QelFileHandle, cursor) == 148, "layout");
static_assert(offsetof(QelFileHandle, offset) == 152, "layout");
static_assert(offsetof(QelFileHandle, size) == 160, "layout");
static_assert(offsetof(QelFileHandle, bitPos) == 168, "layout");
static_assert(offsetof(QelFileHandle, bitBuffer) == 172, "layout");
static_assert(offsetof(QelFileHandle, mode) == 176, "layout");
static_assert(sizeof(QelFileHandle) == 184, "layout");
#endif

enum { kModeReading = 0, kModeWriting = 1 };
const uint64_t kSizeUnknown = ~0ull;

inline QelFileRecord* Rec(QelFileHandle* f) { return (QelFileRecord*)f; }
inline bool IsOpen(const QelFileHandle* f) { return f && f->handle != (intptr_t)PLAT_NO_FILE; }

QelFileHandle* QelFileOpenMode(int32_t bufferSize, const char* name, PlatOpenMode mode);
// Closes and reports whether every byte reached the file (no write error at any point).
bool QelFileCloseChecked(QelFileHandle* f);

uint64_t LogicalPosition(const QelFileHandle* f);
void EnsureBuffer(QelFileHandle* f);
// Writes a pending partial byte (zero bits above) and the buffered bytes; short writes set the
// write error.
void CompletePartialByte(QelFileHandle* f);
// One system write at the offset; a short one sets the write error.
void SystemWrite(QelFileHandle* f, const void* src, uint32_t count);
void WriteOutBuffer(QelFileHandle* f);
void SwitchToReading(QelFileHandle* f);
void SwitchToWriting(QelFileHandle* f);
// Learns the size when not yet known; returns it (kSizeUnknown when the system cannot tell).
uint64_t LearnSize(QelFileHandle* f);
// One raw byte through the byte paths; false at the end of the file.
bool GetRawByte(QelFileHandle* f, uint8_t* byte);
void PutRawByte(QelFileHandle* f, uint8_t byte);
