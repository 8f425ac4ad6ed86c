// The switches are taken in a fixed order and each one is cut from the text, so the order decides
// which of several copies of a key is read; /I's default and limit come from the /Q just read.
#include "media/switches/gfile_command_line.h"

#include <stdlib.h>

#include "util/text.h"

namespace {

int32_t Clamp(int64_t v, int64_t lo, int64_t hi) { return (int32_t)(v < lo ? lo : v > hi ? hi : v); }

uint64_t Gcd(uint64_t a, uint64_t b) {
  while (b) {
    uint64_t t = a % b;
    a = b;
    b = t;
  }
  return a;
}

// A rate fraction: negative values are frame periods, in 1/100000 s below -1500 and in ms from
// -1500 to -1.
void ReadRate(char* text, int key, int32_t* num, int32_t* den) {
  GetSwitchFractional(text, key, num, den, 0, 0);
  if (*den == 0) return;
  int64_t q = (int64_t)*num / *den;
  if (q >= 0) return;
  uint64_t n = (uint64_t)llabs((int64_t)*num), d = (uint64_t)llabs((int64_t)*den);
  uint64_t rn = (q < -1500 ? 100000u : 1000u) * d, rd = n;
  uint64_t g = Gcd(rn, rd);
  rn /= g;
  rd /= g;
  // A long decimal divisor can leave more than 31 bits: keep the leading bits of both.
  while (rn > 0x7FFFFFFF || rd > 0x7FFFFFFF) {
    rn >>= 1;
    rd >>= 1;
  }
  if (rd == 0) rd = 1;
  *num = (int32_t)rn;
  *den = (int32_t)rd;
  GCDNums(num, den);
}

// A size request: a factor (negative fraction other than -1) as the per-mille code the open reads,
// else a whole number of pixels (-1 keeps the aspect), else 0. Worked in 64 bits and held to 32.
int32_t ReadScale(char* text, int key) {
  int32_t n, d;
  GetSwitchFractional(text, key, &n, &d, 0, 1);
  if ((n < 0 || d < 0) && (int64_t)d != -(int64_t)n)
    return Clamp((int64_t)n * 1000 / d - 1000, INT32_MIN, INT32_MAX);
  if (n != 0 && d != 0) return (int32_t)((int64_t)n / d);
  return 0;
}

}  // namespace

extern "C" void QELAPI GFileCommandLine(char* text, uint32_t* flags, int32_t* forcedNum,
                                        int32_t* forcedDen, int32_t* adjustedNum,
                                        int32_t* adjustedDen, int32_t* denoise,
                                        int32_t* smoothing, int32_t* contrast,
                                        int32_t* brightness, float* gamma, int32_t* blackClamp,
                                        int32_t* widthRequest, int32_t* heightRequest,
                                        int32_t* clipX, int32_t* clipY, int32_t* outputWidth,
                                        int32_t* outputHeight, int32_t* firstFrame,
                                        int32_t* lastFrame, int32_t* paletteInterval,
                                        int32_t* firstPaletteIndex, int32_t* colourCount,
                                        int32_t* rotation, int32_t* systemColours,
                                        int32_t* halftone, char* paletteFile) {
  if (!text) return;
  if (firstFrame) *firstFrame = GetSwitchNum(text, 'S', 0);
  if (lastFrame) *lastFrame = GetSwitchNum(text, 'E', 0);
  if (clipX) *clipX = GetSwitchNum(text, 'X', 0);
  if (clipY) *clipY = GetSwitchNum(text, 'Y', 0);
  if (outputWidth) *outputWidth = GetSwitchNum(text, 'W', 0);
  if (outputHeight) *outputHeight = GetSwitchNum(text, 'H', 0);
  if (widthRequest) *widthRequest = ReadScale(text, '(');
  if (heightRequest) *heightRequest = ReadScale(text, ')');
  if (smoothing) *smoothing = Clamp(GetSwitchNum(text, ':', 0), 0, 100);
  if (contrast) *contrast = Clamp(GetSwitchNum(text, '{', 0), 0, 127);
  if (blackClamp) *blackClamp = Clamp(GetSwitchNum(text, '}', 0), 0, 255);
  if (brightness) *brightness = GetSwitchNum(text, '[', 100);
  if (denoise) *denoise = GetSwitchNum(text, '~', 0);
  if (gamma) {
    int32_t n, d;
    GetSwitchFractional(text, ']', &n, &d, 1, 1);
    *gamma = d ? (float)((double)n / (double)d) : 1.0f;
  }
  if (flags) {
    int32_t z = GetSwitchNum(text, 'Z', 0);
    int32_t d = GetSwitchNum(text, ';', 0);
    uint32_t f = 0;
    if (z >= 1000) {
      f = kGFileReadAlpha;
      z %= 1000;
    }
    int32_t digit;
    if (z < 200) {
      digit = z;
      if (z >= 100) {
        f |= kGFileKernelTriangle;
        digit = z - 100;
      }
    } else {
      f |= kGFileKernelBox;
      digit = z % 200;
    }
    f |= (uint32_t)digit & kGFilePaletteDigit;
    if ((d & 7) == 1) f |= kGFileDeinterlaceEven;
    if ((d & 7) == 2) f |= kGFileDeinterlaceOdd;
    if (d & 8) f |= kGFileDeinterlaceBlend;
    *flags = f;
  }
  // 0 or more than 256 colours (a negative count included) mean all 256.
  int32_t count = 256;
  if (colourCount) {
    count = GetSwitchNum(text, 'Q', 256);
    if (count <= 0 || count > 256) count = 256;
    *colourCount = count;
  }
  if (firstPaletteIndex) {
    int32_t i = GetSwitchNum(text, 'I', (256 - count) / 2);
    if ((int64_t)i + count > 256) i = 256 - count;
    *firstPaletteIndex = i < 0 ? 0 : i;  // a negative slot would index before the palette
  }
  if (paletteInterval) {
    uint32_t u = (uint32_t)GetSwitchNum(text, 'U', -1);
    *paletteInterval = (u == 0 || u > 0x10000) ? 0x10000 : (int32_t)u;
  }
  if (forcedNum && forcedDen) ReadRate(text, 'F', forcedNum, forcedDen);
  if (adjustedNum && adjustedDen) ReadRate(text, 'A', adjustedNum, adjustedDen);
  // Successive palettes alternate by at most half the slots.
  if (rotation) *rotation = Clamp(GetSwitchNum(text, '$', 0), 0, (count + 1) / 2);
  if (halftone) *halftone = GetSwitchNum(text, 'T', 0);
  if (systemColours) *systemColours = GetSwitchNum(text, 'D', 0);
  if (paletteFile) GetSwitchStrN(text, '&', paletteFile, kGFilePaletteFileSize, "");
}

void GFileReadSwitches(char* text, GFileOpenSettings* o, GFileFilterSettings* f) {
  int32_t smoothing = 0, contrast = 0, blackClamp = 0, brightness = 100, denoise = 0;
  float gamma = 1.0f;
  GFileCommandLine(text, &o->flags, &o->forcedRateNum, &o->forcedRateDen, &o->adjustedRateNum,
                   &o->adjustedRateDen, &denoise, &smoothing, &contrast, &brightness, &gamma,
                   &blackClamp, &o->widthRequest, &o->heightRequest, &o->clipX, &o->clipY,
                   &o->outputWidth, &o->outputHeight, &o->firstFrame, &o->lastFrame,
                   &o->paletteInterval, &o->firstPaletteIndex, &o->colourCount, &o->rotation,
                   &o->systemColours, &o->halftone, o->paletteFile);
  f->denoise = denoise;
  f->smoothing = (uint32_t)smoothing;
  f->contrast = contrast;
  f->brightness = brightness;
  f->gamma = gamma;
  f->blackClamp = blackClamp;
}
