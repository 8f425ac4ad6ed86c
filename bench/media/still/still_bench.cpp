// Load and save times of the still-image kit per format at 640x480 and 1920x1080, from a
// photograph (skimage's coffee, made into TGAs at build time). Natively only PCX and TGA exist;
// the Win32 build (run under Wine) has every format. Prints the median of several runs.
#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "include/qelutil.h"
#include "media/still/still_image.h"
#include "platform/plat.h"

namespace {

const int kRuns = 7;

double Ms(uint64_t a, uint64_t b) { return (double)(b - a) * 1000.0 / (double)PlatHiresFrequency(); }

double Median(double* v) {
  std::sort(v, v + kRuns);
  return v[kRuns / 2];
}

// An 8-bit copy of a 24-bit picture through a 3-3-2 palette.
bool MakeEight(const StillImage& deep, StillImage* eight) {
  if (StillImageAlloc(eight, deep.width, deep.height, 8) != StillOk) return false;
  for (int i = 0; i < 256; i++) {
    eight->palette[i * 4 + 2] = (uint8_t)((i >> 5) * 255 / 7);
    eight->palette[i * 4 + 1] = (uint8_t)(((i >> 2) & 7) * 255 / 7);
    eight->palette[i * 4 + 0] = (uint8_t)((i & 3) * 255 / 3);
  }
  eight->colours = 256;
  for (int32_t y = 0; y < deep.height; y++) {
    const uint8_t* s = deep.bits + (size_t)y * deep.rowBytes;
    uint8_t* d = eight->bits + (size_t)y * eight->rowBytes;
    for (int32_t x = 0; x < deep.width; x++)
      d[x] = (uint8_t)((s[x * 3 + 2] >> 5) << 5 | (s[x * 3 + 1] >> 5) << 2 | s[x * 3] >> 6);
  }
  return true;
}

void Bench(const char* photo, const char* out) {
  const StillCodec* tga = StillCodecOf(StillTga);
  StillImage info, deep{}, eight{};
  if (tga->info(photo, &info) != StillOk || StillImageAlloc(&deep, info.width, info.height, 24) != StillOk ||
      tga->load(photo, &deep) != StillOk || !MakeEight(deep, &eight)) {
    printf("cannot read %s\n", photo);
    return;
  }
  struct Case { int format; int depth; int32_t option; const char* name; };
  static const Case kCases[] = {
      {StillBmp, 24, 0, "BMP 24"}, {StillBmp, 8, 0, "BMP 8"},   {StillPng, 24, 0, "PNG 24"},
      {StillPng, 8, 0, "PNG 8"},   {StillJpeg, 24, 100, "JPEG 100"}, {StillTif, 24, 1, "TIFF 24"},
      {StillGif, 8, 0, "GIF 8"},   {StillTga, 24, 1, "TGA RLE"}, {StillTga, 24, 0, "TGA plain"},
      {StillPcx, 8, 0, "PCX 8"},
  };
  for (const Case& c : kCases) {
    const StillCodec* codec = StillCodecOf(c.format);
    const StillImage& src = c.depth == 8 ? eight : deep;
    char name[512];
    snprintf(name, sizeof name, "%s%s", out, codec->extension);
    double save[kRuns], load[kRuns];
    bool ok = true;
    for (int i = 0; i < kRuns && ok; i++) {
      PlatFileErase(name);  // each save makes a new file, as the output writer's numbered stills do
      uint64_t t0 = PlatHiresCounter();
      ok = codec->save(name, &src, c.option) == StillOk;
      save[i] = Ms(t0, PlatHiresCounter());
    }
    StillImage got{};
    for (int i = 0; i < kRuns && ok; i++) {
      uint64_t t0 = PlatHiresCounter();
      StillImage in;
      ok = codec->info(name, &in) == StillOk && StillImageAlloc(&got, in.width + 1, in.height, in.depth) == StillOk &&
           codec->load(name, &got) == StillOk;
      load[i] = Ms(t0, PlatHiresCounter());
      StillImageFree(&got);
    }
    if (!ok) {
      printf("%4dx%-4d %-10s absent from this build\n", info.width, info.height, c.name);
      continue;
    }
    printf("%4dx%-4d %-10s save %8.2f ms   load %8.2f ms   %9llu bytes\n", info.width, info.height, c.name,
           Median(save), Median(load), (unsigned long long)qelfilesize(name));
    PlatFileErase(name);
  }
  StillImageFree(&deep);
  StillImageFree(&eight);
}

}  // namespace

int main(int argc, char** argv) {
  QelVICInit();
  const char* folder = argc > 1 ? argv[1] : ".";
  const char* photos[] = {QEL_BENCH_PHOTO_SMALL, QEL_BENCH_PHOTO_LARGE};
  for (const char* p : photos) {
    char out[512];
    snprintf(out, sizeof out, "%s/still_bench_out", folder);
    Bench(p, out);
  }
  return 0;
}
