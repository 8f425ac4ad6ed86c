// The parts of the RLA layout the reader uses, and the helpers its stages share.
#pragma once
#include <stdint.h>

#include "include/qelutil.h"

namespace rla {

const uint32_t kHeaderSize = 740;
const int32_t kMaxSide = 4096;
const uint32_t kFileBuffer = 4096;

// Header offsets (16-bit fields, big-endian).
const uint32_t kOffLeft = 8, kOffRight = 10, kOffBottom = 12, kOffTop = 14, kOffChannels = 20,
               kOffMattes = 22, kOffRevision = 26, kOffProgram = 400, kProgramSize = 64,
               kOffChannelBits = 658, kOffMatteBits = 662;

// Auxiliary channels: letter n of this list sets flag bit n; each has this many byte planes.
const char kChannelLetters[] = "ZEOUNRCBIGTVWM";
const int kChannelCount = 14;
const uint8_t kChannelPlanes[kChannelCount] = {4, 1, 2, 8, 4, 4, 1, 3, 2, 3, 3, 8, 3, 2};
enum { kChanZ = 0, kChanU = 3, kChanN = 4 };

inline uint32_t Be16(const uint8_t* p) { return (uint32_t)p[0] << 8 | p[1]; }
inline uint32_t Be32(const uint8_t* p) { return Be16(p) << 16 | Be16(p + 2); }

// Channel flags of a program name: the letters after its first '(' (at most `size` bytes read).
uint32_t ParseChannels(const char* program, uint32_t size);
// Extra panes right of the colour for these flags.
int32_t ExtraPanes(uint32_t flags);

// Decodes one plane record at `at` of the data into `plane` (width bytes; what the record does
// not fill stays 0, bytes it holds beyond the width are ignored). Returns the offset of the next
// record; a record that runs past the data ends there.
uint32_t DecodePlane(const uint8_t* data, uint32_t length, uint32_t at, uint8_t* plane, int32_t width);
// Skips one record without decoding it.
uint32_t SkipPlane(const uint8_t* data, uint32_t length, uint32_t at);

// Byte values of the float buffers.
uint8_t DepthByte(float v);
uint8_t TextureByte(float c);

}  // namespace rla
