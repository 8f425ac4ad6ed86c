// Damaged movies: atoms, counts, offsets and header fields that lie. Each open must fail cleanly
// (the sanitizers of the native build watch every byte it reads), and no cut of a movie may do
// more than fail or read what is there.
#include <gtest/gtest.h>
#include <string.h>

#include <functional>

#include "tests/media/quicktime/qt_test_support.h"

using qtbuild::Bytes;
using qtbuild::FindAtom;
using qtbuild::Get32;
using qtbuild::Put32;
using qtbuild::Tag;

namespace {

// A movie of both kinds: 5 pictures of 6x4 'raw ' and a second of 'twos' stereo sound.
Bytes BaseMovie() {
  qtbuild::Movie m;
  qtbuild::Track v;
  v.format = Tag("raw ");
  v.width = 6;
  v.height = 4;
  v.samplesPerChunk = 2;
  for (int s = 0; s < 5; s++) {
    v.samples.push_back(Bytes(6 * 4 * 3, (uint8_t)(s * 40)));
    v.durations.push_back(120);
  }
  m.tracks.push_back(v);
  qtbuild::Track a;
  a.video = false;
  a.format = Tag("twos");
  a.channels = 2;
  a.rate = 8000;
  a.mediaTimeScale = 8000;
  a.framesPerChunk = 1000;
  a.pcm.assign(8000 * 4, 0x11);
  a.edits.push_back({600, 0});
  m.tracks.push_back(a);
  return qtbuild::Build(m);
}

const char kVideoStbl[] = "moov/trak/mdia/minf/stbl/";

// Offset of a field: `offset` bytes into the body of the atom at `path` (of the n-th track).
size_t Field(const Bytes& f, const std::string& path, size_t offset, int track = 0) {
  // The path's first "trak" picks the track; the rest are first matches.
  std::string inTrack = path.substr(path.find("trak/") + 5);
  int64_t trak = FindAtom(f, "moov/trak", track);
  EXPECT_GE(trak, 0);
  Bytes sub(f.begin() + trak, f.begin() + trak + Get32(f, (size_t)trak));
  int64_t at = FindAtom(sub, "trak/" + inTrack);
  EXPECT_GE(at, 0) << path;
  return (size_t)(trak + at + 8 + offset);
}

struct Damage {
  const char* name;
  std::function<void(Bytes*)> apply;
  bool video, sound;  // which opens must fail
};

TEST(QtDamaged, LyingFieldsAreRefused) {
  const std::string v = kVideoStbl;
  const Damage cases[] = {
      {"chunk offset past the end", [&](Bytes* f) { Put32(f, Field(*f, v + "stco", 8), (uint32_t)f->size() - 10); }, true, false},
      {"sound chunk offset past the end", [&](Bytes* f) { Put32(f, Field(*f, v + "stco", 12, 1), (uint32_t)f->size()); }, false, true},
      {"more samples than the chunks hold", [&](Bytes* f) { Put32(f, Field(*f, v + "stsz", 8), 6); }, true, false},
      {"sample count past its table", [&](Bytes* f) { Put32(f, Field(*f, v + "stsz", 8), 0x40000000); }, true, false},
      {"a sample smaller than a picture", [&](Bytes* f) { Put32(f, Field(*f, v + "stsz", 12 + 4 * 3), 71); }, true, false},
      {"chunk count past its table", [&](Bytes* f) { Put32(f, Field(*f, v + "stco", 4), 0x10000000); }, true, false},
      {"first chunk run not at chunk 1", [&](Bytes* f) { Put32(f, Field(*f, v + "stsc", 8), 2); }, true, false},
      {"chunk runs of no samples", [&](Bytes* f) { Put32(f, Field(*f, v + "stsc", 12), 0); }, true, false},
      {"second sample description in use", [&](Bytes* f) { Put32(f, Field(*f, v + "stsc", 16), 2); }, true, false},
      {"times for fewer samples", [&](Bytes* f) { Put32(f, Field(*f, v + "stts", 8), 4); }, true, false},
      {"time runs past their table", [&](Bytes* f) { Put32(f, Field(*f, v + "stts", 4), 0x20000000); }, true, false},
      {"movie time scale 0", [&](Bytes* f) { Put32(f, (size_t)FindAtom(*f, "moov/mvhd") + 8 + 12, 0); }, true, true},
      {"movie duration 0", [&](Bytes* f) { Put32(f, (size_t)FindAtom(*f, "moov/mvhd") + 8 + 16, 0); }, true, false},
      {"media time scale 0", [&](Bytes* f) { Put32(f, Field(*f, "moov/trak/mdia/mdhd", 12), 0); }, true, false},
      {"another picture codec", [&](Bytes* f) { Put32(f, Field(*f, v + "stsd", 12), Tag("avc1")); }, true, false},
      {"another sound codec", [&](Bytes* f) { Put32(f, Field(*f, v + "stsd", 12, 1), Tag("ima4")); }, false, true},
      {"width 0", [&](Bytes* f) { Put32(f, Field(*f, v + "stsd", 8 + 32), 0x00000004); }, true, false},
      {"depth 16", [&](Bytes* f) { Put32(f, Field(*f, v + "stsd", 8 + 80), 0x00000010); }, true, false},
      {"six channels", [&](Bytes* f) { Put32(f, Field(*f, v + "stsd", 8 + 24, 1), 0x00060010); }, false, true},
      {"sample rate 0", [&](Bytes* f) { Put32(f, Field(*f, v + "stsd", 8 + 32, 1), 0); }, false, true},
      {"description longer than its table", [&](Bytes* f) { Put32(f, Field(*f, v + "stsd", 8), 0x1000); }, true, false},
      {"edit count past its table", [&](Bytes* f) { Put32(f, Field(*f, "moov/trak/edts/elst", 4, 1), 0x7FFFFFFF); }, false, true},
      {"an edit at double speed", [&](Bytes* f) { Put32(f, Field(*f, "moov/trak/edts/elst", 16, 1), 0x20000); }, false, true},
      {"an edit before the media", [&](Bytes* f) { Put32(f, Field(*f, "moov/trak/edts/elst", 12, 1), 0xFFFFFFF0u); }, false, true},
      {"an atom smaller than its header", [&](Bytes* f) { Put32(f, Field(*f, v + "stts", 0) - 8, 4); }, true, false},
      {"a track larger than the header", [&](Bytes* f) { Put32(f, (size_t)FindAtom(*f, "moov/trak", 1), 0x7FFFFFF0); }, false, true},
      {"a header larger than the file", [&](Bytes* f) { Put32(f, (size_t)FindAtom(*f, "moov"), (uint32_t)f->size()); }, true, true},
      {"a 64-bit header size past the file", [&](Bytes* f) {
         size_t moov = (size_t)FindAtom(*f, "moov");
         Put32(f, moov, 1);  // the 64-bit size then reads from the mvhd atom's first words
       }, true, true},
      {"no header", [&](Bytes* f) { Put32(f, (size_t)FindAtom(*f, "moov") + 4, Tag("free")); }, true, true},
  };
  qeltest::ScratchFolder folder("qtdamaged");
  const Bytes base = BaseMovie();
  {
    std::string name = qttest::Save(folder, "base.mov", base);
    QtMovieReader* r = QTFileOpen(name.c_str(), 0, 0);
    QtSoundReader* s = QTSFileOpen(name.c_str(), 0);
    ASSERT_TRUE(r && s) << "the undamaged movie opens";
    QTFileClose(r);
    QTSFileClose(s);
  }
  for (const Damage& d : cases) {
    SCOPED_TRACE(d.name);
    Bytes f = base;
    d.apply(&f);
    ASSERT_NE(f, base);
    std::string name = qttest::Save(folder, "damaged.mov", f);
    QtMovieReader* r = QTFileOpen(name.c_str(), 0, 0);
    QtSoundReader* s = QTSFileOpen(name.c_str(), 0);
    EXPECT_EQ(r == nullptr, d.video);
    EXPECT_EQ(s == nullptr, d.sound);
    if (r) qttest::ReadFrames(r, r->frames + 1);
    if (s) qttest::ReadSound(s, s->sourceBytes + 64);
    QTFileClose(r);
    QTSFileClose(s);
  }
}

TEST(QtDamaged, MoviesCutShortAreRefused) {
  // qtmux movies with their header first: whole they read like the others; with the last
  // bytes of their sample data cut off, the header names chunks beyond the end of the file.
  qeltest::ScratchFolder folder("qtcut");
  std::vector<uint8_t> pictures, sound, expected;
  ASSERT_TRUE(qttest::ReadMaterial("pan_uyvy_fast.mov", &pictures));
  ASSERT_TRUE(qttest::ReadMaterial("tone_twos_fast.mov", &sound));
  ASSERT_TRUE(qttest::ReadMaterial("pan_uyvy.bgra", &expected));
  ASSERT_LT(FindAtom(pictures, "moov"), FindAtom(pictures, "mdat"));
  QtMovieReader* r = QTFileOpen(qttest::Material("pan_uyvy_fast.mov").c_str(), 0, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(qttest::ReadFrames(r, 12) == expected);
  QTFileClose(r);
  QtSoundReader* s = QTSFileOpen(qttest::Material("tone_twos_fast.mov").c_str(), 0);
  ASSERT_NE(s, nullptr);
  QTSFileClose(s);
  for (size_t cut : {1u, 1000u, 60000u}) {
    SCOPED_TRACE(cut);
    std::string p = qttest::Save(folder, "cut_pictures.mov",
                                 Bytes(pictures.begin(), pictures.end() - cut));
    std::string a = qttest::Save(folder, "cut_sound.mov", Bytes(sound.begin(), sound.end() - cut));
    EXPECT_EQ(QTFileOpen(p.c_str(), 0, 0), nullptr);
    EXPECT_EQ(QTSFileOpen(a.c_str(), 0), nullptr);
  }
}

TEST(QtDamaged, CutsAndFlipsOnlyFailOrRead) {
  // Every cut of the movie and a byte flipped at every place of its header: the opens may work
  // or fail, and what opens reads to its end.
  qeltest::ScratchFolder folder("qtcuts");
  const Bytes base = BaseMovie();
  size_t moov = (size_t)FindAtom(base, "moov");
  std::vector<Bytes> variants;
  for (size_t n = 0; n < base.size(); n += 97) variants.push_back(Bytes(base.begin(), base.begin() + n));
  for (size_t i = moov; i < base.size(); i += 3) {
    Bytes f = base;
    f[i] ^= (uint8_t)(0x80 >> (i % 8));
    variants.push_back(f);
  }
  int opened = 0;
  for (size_t k = 0; k < variants.size(); k++) {
    std::string name = qttest::Save(folder, "variant.mov", variants[k]);
    QtMovieReader* r = QTFileOpen(name.c_str(), 0, 0);
    QtSoundReader* s = QTSFileOpen(name.c_str(), 0);
    if (r) {
      qttest::ReadFrames(r, r->frames + 1);
      opened++;
    }
    if (s) {
      uint8_t buf[4096];
      for (int i = 0; i < 16 && QTSFileGet(s, buf, sizeof buf) > 16; i++) {
      }
      opened++;
    }
    QTFileClose(r);
    QTSFileClose(s);
  }
  EXPECT_GT(opened, 0);  // flips in unread fields leave working movies
}

}  // namespace
