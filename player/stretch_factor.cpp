// The shown size of a movie: the "/W" and "/H" requests against the movie and the screen, the
// stretch bits they ask of the BlitBuffer, and exact doubling left to the frame converters.
#include <stdint.h>

#include "display/buffer_flags.h"
#include "player/player_settings.h"

namespace {
// A factor such as "/W-100000" must still give a size that fits a signed window coordinate.
constexpr uint64_t kLargestShown = 0x7FFFFFFF;
}

uint32_t StretchFactor(int32_t requestNumerator, uint32_t stretchBase, uint32_t* bufferFlags,
                       int32_t requestDenominator, uint32_t movieSize, uint32_t screenSize) {
  const int32_t a = requestNumerator, c = requestDenominator;
  const uint32_t d = movieSize;
  uint64_t shown;
  if (a == 0 || c <= 0) return d;   // no request (a fraction never has a negative denominator)
  if (a > 0) shown = (uint64_t)a / (uint64_t)c;
  else if (a == -1 && c == 1) shown = screenSize;
  else shown = (uint64_t)d * (uint64_t)(-(int64_t)a) / (uint64_t)c;
  // A request that comes to less than a pixel ("/W0.5", "/W-0.1" on a small movie, a full
  // screen of unknown size) is no request: the bit test below would divide by it.
  if (shown == 0) return d;
  if (shown > kLargestShown) shown = kLargestShown;

  uint32_t bits = 0;
  if (d != 0 && shown != d && shown % d == 0) bits = stretchBase * 8;   // exact multiple
  else if (shown == d) bits = 0;
  else if (d % shown == 0) bits = stretchBase * 2;                      // exact divisor
  else if (shown > d) bits = stretchBase * 4;                           // larger
  else bits = stretchBase;                                              // smaller
  *bufferFlags |= bits;
  return (uint32_t)shown;
}

ShownSize ShownSizeForMovie(const PlayerSettings* s, uint32_t* bufferFlags,
                            uint32_t movieWidth, uint32_t movieHeight, uint32_t* scaleMode,
                            uint32_t* displayWidth, uint32_t* displayHeight) {
  ShownSize shown;
  shown.width = StretchFactor(s->widthNumerator, 0x10000000, bufferFlags, s->widthDenominator,
                              movieWidth, s->screenWidth);
  shown.height = StretchFactor(s->heightNumerator, 0x1000000, bufferFlags,
                               s->heightDenominator, movieHeight, s->screenHeight);
  // Exact doubling costs nothing in the converters, while a stretch may be slow or unavailable.
  const uint64_t w = movieWidth, h = movieHeight;
  if (*scaleMode != 0 || w == 0 || h == 0) return shown;
  const bool doubleWidth = shown.width == 2 * w, doubleHeight = shown.height == 2 * h;
  uint32_t mode = 0;
  if (shown.width == w && doubleHeight) mode = 1;
  else if (doubleWidth && shown.height == h) mode = 3;
  else if (doubleWidth && doubleHeight) mode = 4;
  if (mode == 0) return shown;
  *bufferFlags &= ~kBufferStretchMask;
  *scaleMode = mode;
  if (doubleWidth) *displayWidth *= 2;
  if (doubleHeight) *displayHeight *= 2;
  return shown;
}
