// BufferFlags, the word given to OpenBlitBuffer. Apart from blitbuffer.h because the player's
// command handling builds this word in portable code.
#pragma once
#include <stdint.h>

enum : uint32_t {
  kBufferStyleMask = 0x1F,     // 0 automatic, 1 to 10 the styles of DescribeBlitBuffer
  kBufferChangeMode = 0x800000,
  kBufferStretchMask = 0xFF000000u,
};
