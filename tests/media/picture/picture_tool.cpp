// Runs one picture operation on an image from a file and writes the result, so that the numpy
// models (picture_model.py) can check the resampler, the halftone and every filter stage against
// their formulas. Input: one text line "op args...", then the image bytes (and for 8-bit images
// the 768-byte palette). Output: the resulting bytes.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "media/picture/halftone.h"
#include "media/picture/palette_builder.h"
#include "media/picture/picture_frame.h"
#include "media/picture/resampler.h"

namespace {

std::vector<uint8_t> ReadAll(FILE* f) {
  std::vector<uint8_t> v;
  uint8_t buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) v.insert(v.end(), buf, buf + n);
  return v;
}

uint32_t BytesPerPixel(uint32_t depth) { return depth == 16 ? 2 : depth / 8; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  FILE* in = fopen(argv[1], "rb");
  if (!in) return 2;
  std::vector<uint8_t> all = ReadAll(in);
  fclose(in);
  auto nl = std::find(all.begin(), all.end(), '\n');
  if (nl == all.end()) return 2;
  std::string head(all.begin(), nl);
  const uint8_t* data = &*nl + 1;
  char op[32];
  std::vector<uint8_t> out;
  if (sscanf(head.c_str(), "%31s", op) != 1) return 2;
  std::string o = op;
  if (o == "table") {
    // table kernel n m: the contribution table of one axis as doubles per output position:
    // count, then count pairs (index, weight).
    unsigned k, n, m;
    sscanf(head.c_str(), "%*s %u %u %u", &k, &n, &m);
    Resampler* r = ResamplerCreate(k, n, 1, m, 1);
    if (!r) return 3;
    std::vector<double> t;
    for (unsigned i = 0; i < n; i++) {
      uint32_t c = r->horizontal.count[i];
      t.push_back(c);
      for (uint32_t j = 0; j < c; j++) {
        t.push_back(r->horizontal.index[i * r->horizontal.taps + j]);
        t.push_back(r->horizontal.weight[i * r->horizontal.taps + j]);
      }
    }
    ResamplerFree(r);
    out.resize(t.size() * 8);
    memcpy(out.data(), t.data(), out.size());
  } else if (o == "resample") {
    // resample kernel tw th sw sh depth
    unsigned k, tw, th, sw, sh, depth;
    sscanf(head.c_str(), "%*s %u %u %u %u %u %u", &k, &tw, &th, &sw, &sh, &depth);
    PixelSource s{data, (int32_t)(sw * BytesPerPixel(depth)), depth,
                  data + (size_t)sw * sh * BytesPerPixel(depth)};
    Resampler* r = ResamplerCreate(k, tw, th, sw, sh);
    if (!r) return 3;
    out.resize((size_t)tw * th * 4);
    ResamplerApply(r, out.data(), (int32_t)tw * 4, s);
    ResamplerFree(r);
  } else if (o == "halftone") {
    unsigned w, h, depth;
    sscanf(head.c_str(), "%*s %u %u %u", &w, &h, &depth);
    PixelSource s{data, (int32_t)(w * BytesPerPixel(depth)), depth,
                  data + (size_t)w * h * BytesPerPixel(depth)};
    out.resize((size_t)w * h * 3 + 1);
    Halftone(out.data(), s, w, h);
    out.pop_back();
  } else if (o == "chain") {
    // chain sw sh depth scaledw scaledh kernel deinterlace smoothing gamma clamp contrast
    //       brightness denoise halftone truecolour frames clipx clipy copyw copyh
    GFilePicture p = {};
    GFileFilterSettings f = {};
    unsigned depth, sm;
    float gamma;
    int clamp, contrast, bright, denoise;
    sscanf(head.c_str(), "%*s %u %u %u %u %u %u %u %u %f %d %d %d %d %u %u %u %u %u %u %u",
           &p.sourceWidth, &p.sourceHeight, &depth, &p.scaledWidth, &p.scaledHeight, &p.kernel,
           &p.deinterlaceMode, &sm, &gamma, &clamp, &contrast, &bright, &denoise,
           &p.halftoneMode, &p.trueColourOutput, &p.sourceFrames, &p.clipSourceX,
           &p.clipSourceY, &p.copyWidth, &p.copyHeight);
    f.smoothing = sm;
    f.gamma = gamma;
    f.blackClamp = clamp;
    f.contrast = contrast;
    f.brightness = bright;
    f.denoise = denoise;
    size_t bytes = (size_t)p.sourceWidth * p.sourceHeight * BytesPerPixel(depth);
    p.sourcePalette = data + bytes;
    PictureSetFrame(&p, data, (int32_t)(p.sourceWidth * BytesPerPixel(depth)), depth);
    if (!PictureFilter(&p, f)) return 3;
    // The frame as it now is: its depth, then the rows of the whole image (or the window).
    uint32_t w = p.frameDepth == 24 ? p.copyWidth : p.scaledWidth;
    uint32_t h = p.frameDepth == 24 ? p.copyHeight : p.scaledHeight;
    if (p.workImageStart == data) {  // untouched: the source itself
      w = p.sourceWidth;
      h = p.sourceHeight;
    }
    uint32_t rowBytes = w * BytesPerPixel(p.frameDepth);
    out.push_back((uint8_t)p.frameDepth);
    for (uint32_t y = 0; y < h; y++) {
      const uint8_t* row = p.workImageStart + (size_t)y * p.sourcePitch;
      out.insert(out.end(), row, row + rowBytes);
    }
    PictureFree(&p);
  } else if (o == "palette") {
    // palette first count reservedLow reservedHigh: a 64^3 histogram of 32-bit counts, then the
    // current palette (768) and the usage (256 x 32-bit); out: the count made, then the palette.
    int first, count, lo, hi;
    sscanf(head.c_str(), "%*s %d %d %d %d", &first, &count, &lo, &hi);
    std::vector<uint32_t> hist(PaletteHistogramCells);
    memcpy(hist.data(), data, hist.size() * 4);
    uint8_t pal[768];
    memcpy(pal, data + hist.size() * 4, 768);
    uint32_t usage[256];
    memcpy(usage, data + hist.size() * 4 + 768, sizeof usage);
    int32_t made = PaletteReduce(pal, hist.data(), first, count, lo, hi, usage, nullptr);
    out.resize(4 + 768);
    memcpy(out.data(), &made, 4);
    memcpy(out.data() + 4, pal, 768);
  } else {
    return 2;
  }
  FILE* f = fopen(argv[2], "wb");
  if (!f) return 2;
  fwrite(out.data(), 1, out.size(), f);
  fclose(f);
  return 0;
}
