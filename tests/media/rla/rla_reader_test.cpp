// The RLA reader against files from the test-side writer: colour and matte, the panes of the
// depth, texture and normal buffers and where they go, the value mapping, row order, refused
// headers and damaged files.
#include <math.h>
#include <string.h>

#include <gtest/gtest.h>

#include "include/qelutil.h"
#include "tests/media/rla/rla_fixture.h"
#include "tests/platform/test_support.h"

using namespace rlatest;

namespace {

qeltest::ScratchFolder& Folder() {
  static qeltest::ScratchFolder folder("rla_reader");
  return folder;
}

std::string Write(const Bytes& b, const std::string& name = "t.rla") {
  std::string path = Folder() / name;
  EXPECT_TRUE(qeltest::WriteFileBytes(path, b));
  return path;
}

// A colour picture whose bytes tell row, column and channel apart, with long runs and literals.
Bytes ColourPlane(int width, int y, int c) {
  Bytes p((size_t)width);
  for (int x = 0; x < width; x++) p[x] = (uint8_t)(x < width / 3 ? 10 * c + y : x * 7 + y * 13 + c * 50);
  return p;
}

RlaSpec ColourSpec(int width, int height, bool matte) {
  RlaSpec s;
  s.width = width;
  s.height = height;
  s.mattes = matte ? 1 : 0;
  s.rows.resize(height);
  for (int y = 0; y < height; y++) {
    for (int c = 0; c < (matte ? 4 : 3); c++) s.rows[y].push_back(ColourPlane(width, y, c));
  }
  return s;
}

struct Picture {
  RlaImage* img = nullptr;
  Bytes px;
  int pitch = 0;
  explicit Picture(const std::string& path, int extraPitch = 0) {
    img = RlaOpen(path.c_str());
    if (!img) return;
    pitch = img->outputWidth * 4 + extraPitch;
    px.assign((size_t)pitch * img->height, 0xEE);
    RlaGetFrame(img, px.data(), pitch);
  }
  ~Picture() { RlaClose(img); }
  const uint8_t* At(int pane, int x, int y) const {
    return px.data() + (size_t)y * pitch + 4 * ((size_t)pane * img->imageWidth + x);
  }
};

void ExpectColour(const Picture& p, const RlaSpec& s) {
  for (int y = 0; y < s.height; y++) {
    for (int x = 0; x < s.width; x++) {
      const uint8_t* q = p.At(0, x, y);
      for (int c = 0; c < 4; c++) {
        uint8_t want = c < 3 || s.mattes ? s.rows[y][c][x] : 0;
        ASSERT_EQ(q[c], want) << x << "," << y << " channel " << c;
      }
    }
  }
}

}  // namespace

TEST(RlaColour, PlainWithAndWithoutMatte) {
  for (bool matte : {false, true}) {
    for (bool bottomUp : {true, false}) {
      SCOPED_TRACE(matte * 2 + bottomUp);
      RlaSpec s = ColourSpec(300, 7, matte);
      s.bottomUp = bottomUp;
      s.left = -20;  // windows may start at negative coordinates
      s.bottom = -3;
      Picture p(Write(MakeRla(s)), 12);
      ASSERT_NE(p.img, nullptr);
      EXPECT_EQ(p.img->outputWidth, 300);
      EXPECT_EQ(p.img->imageWidth, 300);
      EXPECT_EQ(p.img->height, 7);
      EXPECT_EQ(p.img->hasMatte, matte ? 1 : 0);
      EXPECT_EQ(p.img->dataStart, 740u + 4 * 7);
      ExpectColour(p, s);
      // The pitch's spare bytes are not touched.
      for (int y = 0; y < 7; y++) {
        for (int i = 1200; i < p.pitch; i++) EXPECT_EQ(p.px[(size_t)y * p.pitch + i], 0xEE);
      }
    }
  }
}

TEST(RlaColour, Revisions) {
  struct Case {
    uint16_t revision;
    int channels, mattes, channelBits, matteBits, width, height;
    bool read;
  } cases[] = {
      {0xFFFE, 3, 0, 8, 8, 4, 3, true},     {0xFFFD, 3, 1, 8, 8, 4, 3, true},
      {0xFFFC, 3, 0, 8, 8, 4, 3, false},    {0xFFFE, 3, 0, 16, 16, 4, 3, false},
      {0xFFFE, 3, 1, 8, 16, 4, 3, false},   {0xFFFE, 4, 0, 8, 8, 4, 3, false},
      {0xFFFE, 3, 2, 8, 8, 4, 3, false},    // a second matte plane is not read
      {0xFFFE, 3, 0, 8, 0, 4, 3, true},     // no matte: its bit count does not matter
      {0xFFFE, 3, 0, 8, 8, 4096, 1, true},  {0xFFFE, 3, 0, 8, 8, 4097, 1, false},
      {0xFFFE, 3, 0, 8, 8, 1, 4097, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.revision);
    RlaSpec s = ColourSpec(c.width, c.height, c.mattes > 0);
    s.revision = c.revision;
    s.channels = c.channels;
    s.mattes = c.mattes;
    s.channelBits = c.channelBits;
    s.matteBits = c.matteBits;
    if (c.mattes == 2) {
      for (auto& row : s.rows) row.push_back(row[3]);
    }
    RlaImage* img = RlaOpen(Write(MakeRla(s)).c_str());
    EXPECT_EQ(img != nullptr, c.read);
    RlaClose(img);
  }
  EXPECT_EQ(RlaOpen((Folder() / "absent.rla").c_str()), nullptr);
  RlaClose(nullptr);
  RlaGetFrame(nullptr, nullptr, 0);
}

// The channel list in the program name gives the panes.
TEST(RlaPanes, CountsFromTheChannelList) {
  struct Case {
    const char* program;
    int panes;
    uint32_t flags;
  } cases[] = {
      {"render", 1, 0},          {"render (ZU)", 4, 0x9},   {"r (Z)", 2, 0x1},
      {"r (U)", 3, 0x8},         {"r (N)", 4, 0x10},        {"r (ZN)", 4, 0x11},
      {"ZUN (Z)", 2, 0x1},       {"r (EOZB)", 2, 0x87},     {"r (zu)", 1, 0},
      {"r (ZUNRCBIGTVWMEO)", 4, 0x3FFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    RlaSpec s = ColourSpec(5, 2, false);
    s.program = c.program;
    const char kLetters[] = "ZEOUNRCBIGTVWM";
    const int kPlanes[] = {4, 1, 2, 8, 4, 4, 1, 3, 2, 3, 3, 8, 3, 2};
    for (auto& row : s.rows) {
      for (int bit = 0; bit < 14; bit++) {
        if (c.flags & (1u << bit)) {
          for (int k = 0; k < kPlanes[bit]; k++) row.push_back(Bytes(5, (uint8_t)(kLetters[bit] + k)));
        }
      }
    }
    Picture p(Write(MakeRla(s)));
    ASSERT_NE(p.img, nullptr);
    EXPECT_EQ(p.img->channelFlags, c.flags);
    EXPECT_EQ(p.img->outputWidth, 5 * c.panes);
    ExpectColour(p, s);  // the buffers read past do not disturb the colour
  }
}

// A program name of 64 bytes without a terminator ends at its field.
TEST(RlaPanes, ProgramNameWithoutTerminator) {
  RlaSpec s = ColourSpec(3, 2, false);
  s.program = std::string(60, 'x') + "(ZZZ";
  for (auto& row : s.rows) {
    for (auto& pl : PlanesFloat({-1, -1, -1})) row.push_back(pl);
  }
  Bytes f = MakeRla(s);
  f[464] = 'U';  // the first byte after the field: not part of the list
  Picture p(Write(f));
  ASSERT_NE(p.img, nullptr);
  EXPECT_EQ(p.img->channelFlags, 1u);
  EXPECT_EQ(p.At(1, 0, 0)[3], 255);
}

TEST(RlaPanes, ValuesAndPlacement) {
  // Depth, texture coordinates and normals with every rule of the mapping, in one (ZUN) file.
  const std::vector<float> depth = {-1, -999, 0, 7, -2000, -1000, -800, -600, NAN, -INFINITY,
                                    INFINITY, -1e-10f, -500};
  const std::vector<uint8_t> depthByte = {255, 1, 0, 0, 255, 255, 52, 102, 0, 255, 0, 255, 128};
  const std::vector<float> u = {0.5f, 0, 1, 2, -1, NAN, 0.25f, 0.999999f, 1e-9f, 0.1f, -INFINITY,
                                INFINITY, 0.75f};
  const std::vector<uint8_t> uByte = {128, 0, 255, 255, 0, 0, 64, 255, 1, 26, 0, 255, 192};
  std::vector<float> v(u.rbegin(), u.rend());
  std::vector<uint8_t> vByte(uByte.rbegin(), uByte.rend());
  std::vector<uint32_t> normal;
  for (uint32_t i = 0; i < depth.size(); i++) normal.push_back(0x9E3779B9u * (i + 1));
  const int w = (int)depth.size();
  for (const char* program : {"(ZUN)", "(Z)", "(U)", "(N)", "(ZU)", "(UN)", "(ZN)"}) {
    SCOPED_TRACE(program);
    bool z = strchr(program, 'Z'), t = strchr(program, 'U'), n = strchr(program, 'N');
    RlaSpec s = ColourSpec(w, 2, true);
    s.program = program;
    for (auto& row : s.rows) {
      if (z) {
        for (auto& pl : PlanesFloat(depth)) row.push_back(pl);
      }
      if (t) {
        for (auto& pl : PlanesFloat(u)) row.push_back(pl);
        for (auto& pl : PlanesFloat(v)) row.push_back(pl);
      }
      if (n) {
        for (auto& pl : Planes32(normal)) row.push_back(pl);
      }
    }
    Picture p(Write(MakeRla(s)));
    ASSERT_NE(p.img, nullptr);
    int panes = n || (z && t) ? 4 : t ? 3 : z ? 2 : 1;
    ASSERT_EQ(p.img->outputWidth, panes * w);
    ExpectColour(p, s);
    int vPane = z ? 2 : 1;
    for (int y = 0; y < 2; y++) {
      for (int x = 0; x < w; x++) {
        SCOPED_TRACE(x);
        // Byte 3 of pane 2 is the depth; v then u follow the depth's pane.
        for (int pane = 1; pane < panes; pane++) {
          uint8_t want3 = 0;
          if (z && pane == 1) want3 = depthByte[x];
          if (t && pane == vPane) want3 = vByte[x];
          if (t && pane == vPane + 1) want3 = uByte[x];
          EXPECT_EQ(p.At(pane, x, y)[3], want3) << "pane " << pane + 1;
          uint8_t grey = n ? (uint8_t)(normal[x] >> (22 - 10 * (pane - 1))) : 0;
          for (int c = 0; c < 3; c++) EXPECT_EQ(p.At(pane, x, y)[c], grey) << "pane " << pane + 1;
        }
      }
    }
  }
}

// Damaged files: offsets outside the data and short files are refused; records that end early,
// run past their row or claim more than the file are cut, never read or written outside.
TEST(RlaDamage, RefusedTables) {
  RlaSpec s = ColourSpec(20, 4, false);
  Bytes good = MakeRla(s);
  auto table = [&](Bytes b, int row, uint32_t value) {
    for (int k = 0; k < 4; k++) b[740 + 4 * row + k] = (uint8_t)(value >> (24 - 8 * k));
    return b;
  };
  std::vector<Bytes> bad = {
      table(good, 1, 0),                          // into the header
      table(good, 2, 740 + 4 * 4 - 1),            // into the table
      table(good, 3, (uint32_t)good.size()),      // at the end
      table(good, 0, 0xFFFFFFF0u),                // far past it
      Bytes(good.begin(), good.begin() + 740 + 10),  // the table itself cut short
      Bytes(good.begin(), good.begin() + 700),       // the header cut short
  };
  for (size_t i = 0; i < bad.size(); i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(RlaOpen(Write(bad[i]).c_str()), nullptr);
  }
  Picture p(Write(good));
  EXPECT_NE(p.img, nullptr);
}

TEST(RlaDamage, RecordsCutAtRowAndData) {
  const int w = 10;
  RlaSpec s = ColourSpec(w, 1, false);
  Bytes f = MakeRla(s);
  size_t rec = 740 + 4;
  Bytes red = s.rows[0][0];
  {
    // A red record of only three literal bytes: the rest of the row is 0; the next record starts
    // where the short one ends.
    Bytes b(f.begin(), f.begin() + rec);
    Bytes r = {0, 4, 0xFD, 1, 2, 3};
    b.insert(b.end(), r.begin(), r.end());
    for (int c = 1; c < 3; c++) {
      Bytes pr = PlaneRecord(s.rows[0][c]);
      b.insert(b.end(), pr.begin(), pr.end());
    }
    Picture p(Write(b));
    ASSERT_NE(p.img, nullptr);
    for (int x = 0; x < w; x++) {
      EXPECT_EQ(p.At(0, x, 0)[0], x < 3 ? x + 1 : 0);
      EXPECT_EQ(p.At(0, x, 0)[1], s.rows[0][1][x]);
      EXPECT_EQ(p.At(0, x, 0)[2], s.rows[0][2][x]);
    }
  }
  {
    // A repeat of 128 and a literal of 128 in a row of 10; a count past the end of the file.
    Bytes b(f.begin(), f.begin() + rec);
    Bytes r = {0, 4, 127, 9, 0x80, 5};
    b.insert(b.end(), r.begin(), r.end());
    Bytes g = {0, 0x90, 0x80, 1, 2};
    b.insert(b.end(), g.begin(), g.end());
    Picture p(Write(b));
    ASSERT_NE(p.img, nullptr);
    for (int x = 0; x < w; x++) {
      EXPECT_EQ(p.At(0, x, 0)[0], 9);
      EXPECT_EQ(p.At(0, x, 0)[1], x < 2 ? x + 1 : 0);
      EXPECT_EQ(p.At(0, x, 0)[2], 0);
    }
  }
}

TEST(RlaDamage, CutsAndFlips) {
  RlaSpec s = ColourSpec(33, 6, true);
  s.program = "(ZUNB)";
  for (auto& row : s.rows) {
    std::vector<float> vals(33);
    for (int x = 0; x < 33; x++) vals[x] = -30.0f * x;
    for (int k = 0; k < 5; k++) {
      for (auto& pl : PlanesFloat(vals)) row.push_back(pl);
    }
  }
  Bytes file = MakeRla(s);
  uint32_t seed = 7;
  for (int i = 0; i < 300; i++) {
    Bytes b = file;
    if (i < 60) {
      b.resize(file.size() - (file.size() - 740) * i / 60);
    } else {
      for (int k = 0; k < 3; k++) {
        seed = seed * 1103515245u + 12345u;
        b[(seed >> 8) % b.size()] = (uint8_t)(seed >> 2);
      }
    }
    Picture p(Write(b));  // opened or refused; never outside the picture (the sanitizers watch)
  }
}
