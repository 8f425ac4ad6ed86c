// Writes the fuzz target's seeds that qtmux cannot make, with the test-side movie writer:
// 32-bit and 4:2:2 pictures, edit lists, sound of every integer form.
//   qt_corpus_writer DIR
#include <stdio.h>

#include <string>

#include "tests/media/quicktime/qt_builder.h"

using qtbuild::Bytes;
using qtbuild::Tag;

// Builds four small movies in memory from synthetic picture and sound tracks and writes each to
// the directory given, which must already exist. A file that cannot be opened is skipped without a
// message.
static void Save(const std::string& dir, const char* name, const qtbuild::Movie& m) {
  Bytes b = qtbuild::Build(m);
  FILE* f = fopen((dir + "/" + name).c_str(), "wb");
  if (f) {
    fwrite(b.data(), 1, b.size(), f);
    fclose(f);
  }
}

static qtbuild::Track Pictures(const char* format, uint16_t depth, int frames) {
  qtbuild::Track t;
  t.format = Tag(format);
  t.width = 5;
  t.height = 3;
  t.depth = depth;
  t.samplesPerChunk = 2;
  // Bytes per row of 5 pixels: 20 at 32 bits, 15 for 24-bit raw, and 12 for 4:2:2, where pixels
  // pair up, so 5 round up to 6 at 2 bytes each.
  uint32_t bytes = depth == 32 ? 5 * 4 : (depth == 24 && format[0] == 'r' ? 15 : 12);
  for (int i = 0; i < frames; i++) {
    t.samples.push_back(Bytes(bytes * 3, (uint8_t)(i * 50 + 3)));
    t.durations.push_back(100 + 50 * (i % 3));
  }
  return t;
}

static qtbuild::Track Sound(const char* format, uint16_t version, uint16_t bits, uint32_t flags) {
  qtbuild::Track t;
  t.video = false;
  t.format = Tag(format);
  t.version = version;
  t.bits = bits;
  t.channels = 2;
  t.rate = 8000;
  t.mediaTimeScale = 8000;
  t.lpcmFlags = flags;
  t.framesPerChunk = 100;
  // 450 frames do not divide evenly into chunks of 100.
  for (int i = 0; i < 450 * 2 * (bits / 8); i++) t.pcm.push_back((uint8_t)(i * 37));
  return t;
}

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::string dir = argv[1];
  qtbuild::Movie m;
  m.tracks = {Pictures("raw ", 32, 4)};
  Save(dir, "argb32.mov", m);
  m.tracks = {Pictures("yuv2", 24, 3), Sound("lpcm", 2, 24, 2 | 4 | 8)};
  // A media time of -1 is an empty edit; the next one starts at 100, just past the first picture's
  // duration.
  m.tracks[0].edits = {{200, -1}, {300, 100}};
  Save(dir, "yuv2_lpcm_edits.mov", m);
  // Assigning the list replaces the earlier tracks, so their edits do not carry over.
  m.tracks = {Pictures("2vuy", 24, 5), Sound("in24", 1, 24, 0)};
  m.tracks[1].edits = {{300, -1}, {600, 0}};
  m.tracks[1].co64 = true;
  Save(dir, "uyvy_in24_co64.mov", m);
  m.tracks = {Sound("NONE", 0, 8, 0), Sound("sowt", 0, 16, 0)};
  Save(dir, "two_sound_tracks.mov", m);
  return 0;
}
