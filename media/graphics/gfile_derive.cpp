// What GFileOpen derives once the kind is known: frame range, scaled and output size, clip window,
// depth and rates. Products of sizes and of rates are worked out in 64 bits.
#include "media/graphics/gfile_record.h"

namespace {

int64_t Clamp64(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// Turns the caller's frame range, counted from 1 with both ends included, into a skip count and a
// length. Of 100 frames, 10 to 20 gives skip 9 and 11 frames; a first frame of 150 is pulled back
// to 100 and leaves one frame.
bool DeriveRange(GFileRecord* r, int32_t firstFrame, int32_t lastFrame) {
  uint32_t frames = r->sourceFrames;
  // Without a frame there is nothing to skip to or deliver.
  if (frames == 0) return false;
  uint32_t first = firstFrame > 0 ? (uint32_t)firstFrame : 1;
  uint32_t last = lastFrame > 0 ? (uint32_t)lastFrame : 0xFFFFFF;
  // The full count is saved here because sourceFrames is overwritten with the range's length
  // below.
  r->totalSourceFrames = frames;
  if (first > frames) first = frames;
  r->skip = first - 1;
  if (last > frames) last = frames;
  if (last < first) last = first;
  r->sourceFrames = last - first + 1;
  return true;
}

bool DeriveScale(GFileRecord* r, uint32_t flags, int32_t outputWidth, int32_t outputHeight) {
  int64_t sw = r->sourceWidth, sh = r->sourceHeight;
  if (sw < 1 || sh < 1 || sw > kGFileLargestSide || sh > kGFileLargestSide) return false;
  int32_t wr = r->widthRequest, hr = r->heightRequest;
  int64_t w, h;
  if (wr == -1 && hr == -1) {
    w = sw;
    h = sh;
  } else if (wr == -1) {
    // A side requested as -1 follows the other in proportion: 640 by 480 with a height request of
    // 240 gives a width of 640 * 240 / 480 = 320.
    h = GFileScaleRequest(hr, sh);
    w = sw * h / sh;
  } else {
    w = GFileScaleRequest(wr, sw);
    h = hr == -1 ? sh * w / sw : GFileScaleRequest(hr, sh);
  }
  if (flags & kGFileHalveWidth) w /= 2;
  if (flags & kGFileHalveHeight) h /= 2;
  // Halving a side of 1, or a proportion that rounds down, can give 0.
  if (w < 1) w = 1;
  if (h < 1) h = 1;
  if (w > kGFileLargestSide || h > kGFileLargestSide) return false;
  r->scaledWidth = (int32_t)w;
  r->scaledHeight = (int32_t)h;
  // An output size of 0 means the scaled size; a negative one fails the test below.
  int64_t ow = outputWidth ? outputWidth : w, oh = outputHeight ? outputHeight : h;
  if (ow < 1 || oh < 1 || ow > kGFileLargestSide || oh > kGFileLargestSide) return false;
  r->outputWidth = (int32_t)ow;
  r->outputHeight = (int32_t)oh;
  r->outputPitch = (int32_t)((ow + 3) & ~3);
  // The true-colour output buffer: rows rounded up to 4, 4 bytes a pixel.
  uint64_t outBytes = (uint64_t)r->outputPitch * 4 * (uint64_t)((oh + 3) & ~3);
  uint64_t workBytes = (uint64_t)w * (uint64_t)h * 4 + 4;
  return outBytes < kGFileLargestBuffer && workBytes < kGFileLargestBuffer;
}

void DeriveClip(GFileRecord* r) {
  int32_t before, after;
  GFileClipAxis(r->clipXRequest, r->outputWidth, r->scaledWidth, &r->clipSourceX, &r->copyWidth,
                &before, &after);
  // The margin before the picture is stored negated, and GFileGet negates it again to find the
  // first output pixel.
  r->leftMargin = -before;
  r->rightMargin = after;
  GFileClipAxis(r->clipYRequest, r->outputHeight, r->scaledHeight, &r->clipSourceY,
                &r->copyHeight, &before, &after);
  r->topMargin = -before;
  r->bottomMargin = after;
}

void Reduce(int32_t* num, int32_t* den) { GCDNums(num, den); }

// Settles three rates in turn: the source's own, the forced one that replaces it when the caller
// gives one, and the adjusted one at which frames are delivered.
void DeriveRates(GFileRecord* r) {
  GFileDefaultRate(&r->sourceNumerator, &r->sourceDenominator);
  Reduce(&r->sourceNumerator, &r->sourceDenominator);
  const int32_t* a = r->rateArguments;
  // Rates from the caller that are not positive are no request.
  if (a[0] > 0 && a[1] > 0) {
    r->forcedNumerator = a[0];
    r->forcedDenominator = a[1];
  } else {
    r->forcedNumerator = r->sourceNumerator;
    r->forcedDenominator = r->sourceDenominator;
  }
  Reduce(&r->forcedNumerator, &r->forcedDenominator);
  r->adjustedNumerator = r->forcedNumerator;
  r->adjustedDenominator = r->forcedDenominator;
  if (a[2] > 0 && a[3] > 0) {
    int32_t n = a[2], d = a[3];
    Reduce(&n, &d);
    // Tries the requested output rate first: 10 frames at 30/1 delivered at 1/1 would be 10 / 30 =
    // 0 frames, so that request is dropped and the forced rate stays.
    uint64_t out = (uint64_t)r->sourceFrames * (uint64_t)n * (uint64_t)r->forcedDenominator /
                   ((uint64_t)d * (uint64_t)r->forcedNumerator);
    if (out != 0) {
      r->adjustedNumerator = n;
      r->adjustedDenominator = d;
    }
  }
  // The period is negative and in 1/100000 second: 30000/1001 gives -3336.
  r->framePeriod = -(int32_t)(100000 * (int64_t)r->adjustedDenominator / r->adjustedNumerator);
  // 300 frames forced to 30/1 and delivered at 15/1 become 150.
  uint64_t out = (uint64_t)r->sourceFrames * (uint64_t)r->adjustedNumerator *
                 (uint64_t)r->forcedDenominator /
                 ((uint64_t)r->adjustedDenominator * (uint64_t)r->forcedNumerator);
  if (out < 1) out = 1;
  if (out > 0xFFFFFFFFu) out = 0xFFFFFFFFu;
  r->outputFrames = (uint32_t)out;
}

}  // namespace

// Requests above 0 are pixels, 0 and -1 keep the size, -2 to -1000 multiply it, and lower values
// are thousandths past -1000: for 640, -2 gives 1280 and -1500 gives 320.
int64_t GFileScaleRequest(int32_t request, int64_t size) {
  int64_t v;
  if (request < -1000)
    v = (-(int64_t)request - 1000) * size / 1000;
  else if (request <= -2)
    v = -(int64_t)request * size;
  else if (request <= 0)
    v = size;
  else
    v = request;
  // The upper bound is one past the largest side, so that DeriveScale still sees an oversized
  // request and refuses it.
  return Clamp64(v, 0, kGFileLargestSide + 1);
}

// Both parts end up positive, which the divisions in DeriveRates rely on.
void GFileDefaultRate(int32_t* num, int32_t* den) {
  if (*num <= 0 || *den <= 0) {
    *num = 15;
    *den = 1;
  }
}

// Places a window on one axis of the scaled picture. Start -10, window 100 and size 60 give 10
// before, 60 copied and 30 after; start 20 gives source 20, 40 copied and 60 after.
void GFileClipAxis(int32_t start, int32_t window, int32_t size, int32_t* source, int32_t* copy,
                   int32_t* before, int32_t* after) {
  int64_t x = start, c = window, w = size;
  *source = 0;
  *copy = 0;
  *before = 0;
  *after = 0;
  if (x < 0) {
    // A window wholly outside the picture leaves all results at 0, and GFileGet then copies
    // nothing.
    if (x + c < 0) return;
    *before = (int32_t)-x;
    *copy = (int32_t)(x + c < w ? x + c : w);
    if (x + c > w) *after = (int32_t)(x + c - w);
  } else if (x + c <= w) {
    *source = (int32_t)x;
    *copy = (int32_t)c;
  } else if (x <= w) {
    *source = (int32_t)x;
    *copy = (int32_t)(w - x);
    *after = (int32_t)(x + c - w);
  }
}

// Converts a source frame count to delivered frames, rounding down; the rates must already be
// derived.
uint64_t GFileScaleFrames(const GFileRecord* r, uint64_t frames) {
  return frames * (uint64_t)r->adjustedNumerator * (uint64_t)r->forcedDenominator /
         ((uint64_t)r->forcedNumerator * (uint64_t)r->adjustedDenominator);
}

// The order matters: the clip needs the scaled and output sizes, and the rates need the range's
// length.
bool GFileDerive(GFileRecord* r, uint32_t flags, int32_t firstFrame, int32_t lastFrame,
                 int32_t outputWidth, int32_t outputHeight) {
  if (!DeriveRange(r, firstFrame, lastFrame)) return false;
  if (!DeriveScale(r, flags, outputWidth, outputHeight)) return false;
  DeriveClip(r);
  r->inputDepth = r->depth;
  // A resized picture is handled as 32-bit, while inputDepth keeps the depth before scaling.
  if (r->scaledWidth != r->sourceWidth || r->scaledHeight != r->sourceHeight) r->depth = 32;
  DeriveRates(r);
  return true;
}
