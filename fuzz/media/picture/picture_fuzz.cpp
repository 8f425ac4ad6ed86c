// The filter chain and the palette builder over random sizes, depths, settings and pixels: every
// stage reads and writes inside its images (ASan), for sizes down to one pixel and every
// de-interlace mode, and the palette stays inside its 256 slots.
#include <string.h>

#include <vector>

#include "media/picture/palette_builder.h"
#include "media/picture/picture_frame.h"

namespace {

// Cuts the fuzzer's bytes into a picture, its filter settings and its pixels, runs the filter
// chain over them twice, then builds a palette from the same pixels. One reader hands out a byte
// per draw, so the order of the draws decides what each input byte means. Once the input runs out
// every draw gives 0, so an empty input still makes a 1 by 1 picture at 8 bits.
struct Bytes {
  const uint8_t* p;
  size_t n;
  uint32_t Take(uint32_t mod) {
    uint32_t v = n ? *p : 0;
    if (n) {
      p++;
      n--;
    }
    return mod ? v % mod : v;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bytes in{data, size};
  static const uint32_t kDepths[4] = {8, 16, 24, 32};
  GFilePicture pic = {};
  pic.sourceWidth = 1 + in.Take(48);
  pic.sourceHeight = 1 + in.Take(48);
  pic.scaledWidth = 1 + in.Take(48);
  pic.scaledHeight = 1 + in.Take(48);
  uint32_t depth = kDepths[in.Take(4)];
  pic.kernel = in.Take(3);
  static const uint32_t kModes[8] = {0, 1, 2, 3, 8, 9, 10, 11};
  pic.deinterlaceMode = kModes[in.Take(8)];
  // The window lies inside the scaled picture, as the input's open makes it.
  pic.clipSourceX = in.Take(pic.scaledWidth);
  pic.clipSourceY = in.Take(pic.scaledHeight);
  // The + 1 lets the window be empty or reach the edge: a scaled width of 10 with the clip at 7
  // gives 0 to 3.
  pic.copyWidth = in.Take(pic.scaledWidth - pic.clipSourceX + 1);
  pic.copyHeight = in.Take(pic.scaledHeight - pic.clipSourceY + 1);
  pic.halftoneMode = in.Take(3);
  pic.trueColourOutput = in.Take(2);
  pic.sourceFrames = in.Take(20);
  GFileFilterSettings s = {};
  // Two values share the word; 255 * 150 = 38250 fits in 16 bits, so the low one never spills into
  // the high one.
  s.smoothing = in.Take(0) * 150u | (in.Take(0) * 150u) << 16;
  s.gamma = (float)((int)in.Take(0) - 40) / 50.0f;
  s.blackClamp = (int)in.Take(0);
  s.contrast = (int)in.Take(0) - 60;
  s.brightness = (int)in.Take(0) * 2 - 100;
  s.denoise = (int)in.Take(2);
  uint32_t bpp = depth == 16 ? 2 : depth / 8;
  // Up to 3 spare bytes end each row: 5 pixels at 24 bits give a pitch of 15 to 18.
  int32_t pitch = (int32_t)(pic.sourceWidth * bpp + in.Take(4));
  std::vector<uint8_t> frame((size_t)pitch * pic.sourceHeight);
  for (auto& b : frame) b = (uint8_t)in.Take(0);
  std::vector<uint8_t> palette(768);
  for (size_t i = 0; i < 768; i++) palette[i] = (uint8_t)(i * 7);
  pic.sourcePalette = palette.data();
  PictureSetFrame(&pic, frame.data(), pitch, depth);
  // The second round meets whatever state the first left in pic.
  for (int round = 0; round < 2; round++) {
    PictureFilter(&pic, s);
    PictureSetFrame(&pic, frame.data(), pitch, depth);
  }
  PictureFree(&pic);

  std::vector<uint32_t> hist(PaletteHistogramCells, 0);
  PaletteHistogramAdd(hist.data(), PixelSource{frame.data(), pitch, depth, palette.data()},
                      pic.sourceWidth, pic.sourceHeight);
  // The last 32 bytes are a guard behind 256 entries of 3 bytes, checked below.
  std::vector<uint8_t> pal(768 + 32, 0x77);
  uint32_t usage[256];
  for (uint32_t i = 0; i < 256; i++) usage[i] = in.Take(0) * 1000u;
  // These ranges pass both ends of the palette: first is -20 to 235, count -100 to 410, and lo may
  // exceed hi.
  int32_t first = (int32_t)in.Take(0) - 20, count = (int32_t)in.Take(0) * 2 - 100;
  int32_t lo = (int32_t)in.Take(30) - 5, hi = (int32_t)in.Take(30) - 5;
  int32_t made = PaletteReduce(pal.data(), hist.data(), first, count, lo, hi, usage, nullptr);
  if (made < 0 || made > 256) __builtin_trap();
  for (size_t i = 768; i < pal.size(); i++)
    if (pal[i] != 0x77) __builtin_trap();
  return 0;
}
