// GStreamer's flxdec as an independent reader: of the writer's output (every source frame, then
// the ring frame, which flxdec shows as one more frame) and of the test-side fixtures (so that
// the fixtures the reader is tested with are themselves right). flxdec has no plain-copy
// decoder, so the files here have none.
#include <string.h>

#include <gtest/gtest.h>

#include "include/qelutil.h"
#include "tests/media/flic/flic_fixture.h"
#include "tests/media/flic/flic_writer_cases.h"
#include "tests/platform/test_support.h"

using namespace flictest;

namespace {

qeltest::ScratchFolder& Folder() {
  static qeltest::ScratchFolder folder("flic_flxdec");
  return folder;
}

// flxdec's frames of the file as RGBx.
Bytes Flxdec(const std::string& flic) {
  std::string out = flic + ".rgbx";
  std::string why;
  EXPECT_TRUE(qeltest::RunPython(qeltest::SourceDirUnix() + "/tests/media/flic/flxdec_frames.py",
                                 {qeltest::UnixPath(flic), qeltest::UnixPath(out)}, out, &why))
      << why;
  Bytes b;
  qeltest::ReadFileBytes(out, &b);
  return b;
}

// Each output frame is the source frame seen through its palette.
void ExpectFrames(const Bytes& rgbx, const Movie& m, const std::vector<size_t>& order) {
  size_t frameBytes = (size_t)m.width * m.height * 4;
  ASSERT_EQ(rgbx.size(), frameBytes * order.size());
  for (size_t k = 0; k < order.size(); k++) {
    const Bytes& f = m.frames[order[k]];
    const Bytes& pal = m.palettes[order[k]];
    size_t bad = 0;
    for (size_t p = 0; p < f.size(); p++) {
      const uint8_t* o = rgbx.data() + k * frameBytes + 4 * p;
      if (memcmp(o, pal.data() + 3 * f[p], 3) != 0) bad++;
    }
    EXPECT_EQ(bad, 0u) << "output frame " << k;
  }
}

std::vector<size_t> WithRing(size_t n) {
  std::vector<size_t> order;
  for (size_t i = 0; i < n; i++) order.push_back(i);
  order.push_back(0);
  return order;
}

}  // namespace

TEST(FlicFlxdec, WriterOutput) {
  ASSERT_TRUE(qeltest::PythonAvailable());
  // Byte deltas (320 x 200), word deltas, and byte runs with the skips split past 254 bytes;
  // palettes change on the way, and the ring frame brings the first one back.
  Movie fallback = FallbackMovie();
  fallback.frames.erase(fallback.frames.begin(), fallback.frames.begin() + 2);  // no plain copies
  fallback.palettes.erase(fallback.palettes.begin(), fallback.palettes.begin() + 2);
  fallback.palettes[3] = TestPalette(9);
  fallback.palettes[4] = TestPalette(9);
  std::vector<Movie> movies = {SpriteMovie(320, 200, 10), SpriteMovie(640, 480, 6),
                               SpriteMovie(128, 96, 8), fallback};
  for (size_t i = 0; i < movies.size(); i++) {
    SCOPED_TRACE(i);
    std::string path = Folder() / ("ours" + std::to_string(i) + ".flc");
    ASSERT_TRUE(WriteMovie(path, movies[i]));
    ExpectFrames(Flxdec(path), movies[i], WithRing(movies[i].frames.size()));
  }
}

TEST(FlicFlxdec, TestSideFixtures) {
  ASSERT_TRUE(qeltest::PythonAvailable());
  for (bool fli : {false, true}) {
    SCOPED_TRACE(fli);
    const int w = 48, h = 30;
    // The same kinds of frames as the reader's tests: byte runs, deltas with gaps and repeats,
    // a change in the last row only, black, and a partial palette change.
    Movie m = {w, h, {}, {}};
    std::vector<Bytes> chunks;
    Bytes prev((size_t)w * h, 0);
    Bytes pal = TestPalette(6);
    if (fli) {
      for (uint8_t& v : pal) v = (uint8_t)(((v >> 2) << 2) | (v >> 6));
    }
    auto six = [](const Bytes& p) {
      Bytes s(p);
      for (uint8_t& v : s) v >>= 2;
      return s;
    };
    for (int n = 0; n < 6; n++) {
      Bytes f = n == 4 ? Bytes((size_t)w * h, 0) : SpriteFrame(w, h, n);
      if (n == 3) {
        f = prev;
        f[(size_t)(h - 1) * w + 5] ^= 1;
      }
      std::vector<Bytes> subs;
      if (n == 0) {
        subs.push_back(fli ? Subchunk(11, PaletteData({{0, six(pal)}})) : Subchunk(4, PaletteData({{0, pal}})));
        subs.push_back(Subchunk(15, ByteRunData(f, w, h)));
      } else if (n == 4) {
        subs.push_back(Subchunk(13, {}));
      } else {
        if (n == 5) {
          Bytes e = {8, 16, 32, 64, 128, 252};
          if (fli) e = {2, 4, 8, 16, 32, 63};
          subs.push_back(Subchunk(fli ? 11 : 4, PaletteData({{40, e}})));
          for (int j = 0; j < 6; j++) pal[120 + j] = fli ? (uint8_t)((e[j] << 2) | (e[j] >> 4)) : e[j];
        }
        subs.push_back(fli ? Subchunk(12, DeltaFliData(prev, f, w, h)) : Subchunk(7, DeltaFlcData(prev, f, w, h)));
      }
      chunks.push_back(FrameChunk(subs));
      m.frames.push_back(f);
      m.palettes.push_back(pal);
      prev = f;
    }
    std::string path = Folder() / (fli ? "fixture.fli" : "fixture.flc");
    ASSERT_TRUE(qeltest::WriteFileBytes(path, File(Header(fli ? 0xAF11 : 0xAF12, w, h, 6, 5), chunks)));
    std::vector<size_t> order = {0, 1, 2, 3, 4, 5};
    // flxdec widens six-bit components by a shift alone (63 gives 252, where the reader gives
    // 255), so its view of a COLOR_64 palette drops the two low bits.
    Movie seen = m;
    if (fli) {
      for (Bytes& p : seen.palettes) {
        for (uint8_t& v : p) v &= 0xFC;
      }
    }
    ExpectFrames(Flxdec(path), seen, order);
    // And the library's reader agrees.
    FlicReader* r = QelFlicOpen(path.c_str());
    ASSERT_NE(r, nullptr);
    Bytes buffer((size_t)r->pitch * r->roundedHeight);
    for (size_t i = 0; i < order.size(); i++) {
      QelFlicGetNext(r, buffer.data());
      EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + w * h), m.frames[i]) << i;
      EXPECT_EQ(0, memcmp(QelFlicGetPalette(r), m.palettes[i].data(), 768)) << i;
    }
    QelFlicClose(r);
  }
}
