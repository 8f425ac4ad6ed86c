/*
 * Makes random conversion cases, runs the conversion on them and fetches the buffers the Python
 * model expects. A case carries its source planes, rectangle, destination layout and sentinel, so
 * ConvertCase and the model work from the same data. Cases go to the model through a file, and its
 * buffers come back in the same order, each bufSize bytes long. The model is either started here
 * or run between two separate stages chosen by environment variables.
 */
#include "tests/display/reference_cases.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "display/blit_driver.h"
#include "display/yuv_tables.h"

namespace {

// Both ends are included. Each call advances the generator, so adding or moving a call changes all
// later cases of a seed.
uint32_t Pick(std::mt19937& rng, uint32_t lo, uint32_t hi) {
  return std::uniform_int_distribution<uint32_t>(lo, hi)(rng);
}

// Samples biased toward the extremes, where the clamps and the two arithmetics differ.
uint8_t Sample(std::mt19937& rng) {
  // One draw in eight is held to 0..20 and one to 230..255; the other six cover the full range.
  switch (Pick(rng, 0, 7)) {
    case 0: return (uint8_t)Pick(rng, 0, 20);
    case 1: return (uint8_t)Pick(rng, 230, 255);
    default: return (uint8_t)Pick(rng, 0, 255);
  }
}

std::string Path(const char* name) {
  const char* src = getenv("QEL_SOURCE_DIR");
  return std::string(src ? src : ".") + "/tests/display/" + name;
}

}  // namespace

uint32_t BytesPerPixel(uint32_t type) {
  // Type 0 has no pixel size. Only the low four bits count, so a flags word with the type in them
  // works as well.
  static const uint32_t k[16] = {0, 3, 3, 4, 4, 4, 4, 2, 2, 2, 2, 2, 2, 2, 2, 1};
  return k[type & 15];
}

ConversionCase RandomCase(std::mt19937& rng, bool blocks) {
  ConversionCase c = {};
  c.type = Pick(rng, 1, 15);
  c.mmx = Pick(rng, 0, 1) != 0;
  uint32_t mode = Pick(rng, 0, 7);
  c.flags = c.type | (mode << 28) | (Pick(rng, 0, 3) == 0 ? (uint32_t)kCopyGrey : 0u) |
            (Pick(rng, 0, 1) ? (uint32_t)kCopyChromaSwap : 0u) | (c.mmx ? 0u : (uint32_t)kCopyNoMmx);
  c.hasAlpha = Pick(rng, 0, 2) != 0;
  // Type 15 does not take the changed-block path, even when blocks is asked for.
  c.blocks = blocks && c.type != 15;
  if (c.blocks) {
    c.blocksAcross = Pick(rng, 1, 5);
    // The map has one byte per 16x16 block, so on this path the planes are whole blocks and the
    // rectangle starts at the origin.
    c.S = 16 * c.blocksAcross;
    c.H = 16 * Pick(rng, 1, 4);
    c.x = c.y = 0;
    c.w = Pick(rng, 1, c.S);
    c.h = Pick(rng, 1, c.H);
  } else {
    // Even sizes, because the chroma planes are exactly half as wide and high.
    c.S = 2 * Pick(rng, 1, 40);
    c.H = 2 * Pick(rng, 1, 24);
    c.x = Pick(rng, 0, c.S - 1);
    c.y = Pick(rng, 0, c.H - 1);
    // Keeps the rectangle inside the plane: with S 10 and x 7 the width is 1 to 3.
    c.w = Pick(rng, 1, c.S - c.x);
    c.h = Pick(rng, 1, c.H - c.y);
  }
  const bool packed = c.type == 13 || c.type == 14;
  c.dx = Pick(rng, 0, 5);
  c.dy = Pick(rng, 0, 4);
  uint32_t align = Pick(rng, 0, 3);
  if (c.blocks && packed) {
    // Packed pairs need an aligned destination on this path (every caller's buffer is).
    c.dx &= ~1u;
    align = 0;
  }
  const uint32_t bpp = BytesPerPixel(c.type);
  const uint32_t wide = (mode == 3 || mode == 4 || mode == 5) ? 2 : 1;
  const uint32_t tall = (mode == 1 || mode == 2 || mode == 4 || mode == 5) ? 2 : 1;
  // Beyond the four spare pixels, up to 7 odd bytes give pitches that are no multiple of the pixel
  // size.
  uint32_t rowBytes = (c.w * wide + c.dx + 4) * bpp + Pick(rng, 0, 7);
  if (c.type == 15) rowBytes = (rowBytes + 1) & ~1u;
  if (c.blocks && packed) rowBytes = (rowBytes + 3) & ~3u;
  c.dstHeight = c.dy + c.h * tall + Pick(rng, 0, 2);
  if (c.type == 15) c.dstHeight = (c.dstHeight + 1) & ~1u;
  // A quarter of the cases run bottom-up, but not type 15, whose chroma planes follow the
  // luminance.
  c.pitch = (c.type != 15 && Pick(rng, 0, 3) == 0) ? -(int32_t)rowBytes : (int32_t)rowBytes;
  uint32_t body = rowBytes * c.dstHeight;
  if (c.type == 15) body += 2 * (rowBytes / 2) * (c.dstHeight / 2) + rowBytes;
  // The buffer starts on a 64-byte boundary, so align is the destination address mod 4.
  c.dstOffset = 64 + align;
  c.bufSize = c.dstOffset + body + 64;
  c.sentinel = (uint8_t)Pick(rng, 0, 255);
  // Luminance and two quarter-size chroma planes: 10 x 6 gives 60 + 2 x 15 = 90 bytes.
  const uint32_t n = c.S * c.H + 2 * (c.S / 2) * (c.H / 2);
  c.planes.resize(n);
  for (auto& b : c.planes) b = Sample(rng);
  if (c.hasAlpha) {
    c.alpha.resize(c.S * c.H);
    for (auto& b : c.alpha) b = (uint8_t)Pick(rng, 0, 255);
  }
  if (c.blocks) {
    const uint32_t count = c.blocksAcross * (c.H / 16);
    c.map.resize(count + 16);
    // A third of the blocks are unchanged; the others get any nonzero value, not just 1.
    for (uint32_t i = 0; i < count; i++) c.map[i] = Pick(rng, 0, 2) ? (uint8_t)Pick(rng, 1, 255) : 0;
    c.map[Pick(rng, 0, count - 1)] = 0;   // at least one unchanged block
  }
  return c;
}

static const char* Stage() {
  const char* s = getenv("QEL_REFERENCE_STAGE");
  return s ? s : "";
}

bool ReferenceWriteStage() { return strcmp(Stage(), "write") == 0; }

static void WriteCases(FILE* f, const std::vector<ConversionCase>& cases) {
  for (const ConversionCase& c : cases) {
    // A fixed header of 22 32-bit integers, then the planes, alpha and map without lengths of
    // their own. Plane sizes follow from S and H, so only the map's size is stored. The model's
    // reader depends on this order.
    int32_t h[22] = {(int32_t)c.type, (int32_t)c.flags, c.mmx, c.hasAlpha, (int32_t)c.S,
                     (int32_t)c.H, (int32_t)c.x, (int32_t)c.y, (int32_t)c.w, (int32_t)c.h,
                     (int32_t)c.dx, (int32_t)c.dy, c.pitch, (int32_t)c.dstHeight,
                     (int32_t)c.bufSize, (int32_t)c.dstOffset, c.blocks, (int32_t)c.blocksAcross,
                     (int32_t)c.map.size(), c.sentinel, 1, 0};
    fwrite(h, sizeof h, 1, f);
    for (const std::vector<uint8_t>* v : {&c.planes, &c.alpha, &c.map})
      if (!v->empty()) fwrite(v->data(), 1, v->size(), f);
  }
}

static std::vector<std::vector<uint8_t>> ReadBuffers(const std::vector<ConversionCase>& cases,
                                                     const std::string& out) {
  std::vector<std::vector<uint8_t>> result;
  FILE* r = fopen(out.c_str(), "rb");
  if (r) {
    for (const ConversionCase& c : cases) {
      std::vector<uint8_t> b(c.bufSize);
      if (fread(b.data(), 1, b.size(), r) != b.size()) break;
      result.push_back(std::move(b));
    }
    fclose(r);
  }
  // All or nothing: a short file gives an empty result, so a caller cannot compare against part of
  // the cases.
  if (result.size() != cases.size()) result.clear();
  return result;
}

std::vector<std::vector<uint8_t>> ReferenceBuffers(const std::vector<ConversionCase>& cases,
                                                   const char* tag) {
  const char* files = getenv("QEL_REFERENCE_FILES");
  // Both variables must be set and not just one. Any stage name other than "write" reads the
  // finished output.
  if (files && *Stage()) {
    std::string base = std::string(files) + "-" + tag;
    if (ReferenceWriteStage()) {
      FILE* f = fopen((base + ".cases").c_str(), "wb");
      if (f) {
        WriteCases(f, cases);
        fclose(f);
      }
      // Empty here is no failure; callers tell the two apart with ReferenceWriteStage.
      return {};
    }
    return ReadBuffers(cases, base + ".out");
  }
  // An array and not a pointer to a literal, because mkstemp writes the chosen name over the X's.
  char in[] = "/tmp/qel_convert_cases_XXXXXX";
  int fd = mkstemp(in);
  if (fd < 0) return {};
  FILE* f = fdopen(fd, "wb");
  WriteCases(f, cases);
  // Closing flushes the cases to disk before the model opens them.
  fclose(f);
  std::string out = std::string(in) + ".out";
  std::string cmd = "/usr/bin/python3 '" + Path("convert_reference.py") + "' " + in + " " + out;
  std::vector<std::vector<uint8_t>> result;
  if (system(cmd.c_str()) == 0) result = ReadBuffers(cases, out);
  unlink(in);
  unlink(out.c_str());
  return result;
}

std::vector<uint8_t> ConvertCase(const ConversionCase& c) {
  // 64-byte aligned storage, so the destination's address mod 4 is the case's.
  std::vector<uint8_t> store(c.bufSize + 64);
  uint8_t* base = store.data() + (64 - (uintptr_t)store.data() % 64) % 64;
  memset(base, c.sentinel, c.bufSize);
  FrameSource f = {};
  f.displayWidth = f.codedWidth = c.S;
  f.displayHeight = f.codedHeight = c.H;
  f.planeStride = c.S;
  f.planeHeight = c.H;
  f.luma = c.planes.data();
  f.alpha = c.hasAlpha ? c.alpha.data() : nullptr;
  f.dirtyMap = c.blocks ? c.map.data() : nullptr;
  f.blocksAcross = c.blocksAcross;
  // The map's 16 padding bytes are not blocks.
  f.blockCount = c.blocks ? (uint32_t)c.map.size() - 16 : 0;
  // The tables must be built for this type before the conversion reads them.
  YUV_init(c.type);
  CodedRect r = {c.x, c.y, c.w, c.h};
  ConvertMappedRect(f, base + c.dstOffset, c.pitch, c.dstHeight, c.dx, c.dy, r, c.flags);
  // The whole buffer goes back, guards included, so that stray writes show up in the comparison.
  return std::vector<uint8_t>(base, base + c.bufSize);
}

std::string Describe(const ConversionCase& c) {
  char b[256];
  snprintf(b, sizeof b,
           "type %u flags %08x mmx %d alpha %d blocks %d S %u H %u rect %u,%u %ux%u at %u,%u "
           "pitch %d rows %u offset %u",
           c.type, c.flags, c.mmx, c.hasAlpha, c.blocks, c.S, c.H, c.x, c.y, c.w, c.h, c.dx, c.dy,
           c.pitch, c.dstHeight, c.dstOffset);
  return b;
}
