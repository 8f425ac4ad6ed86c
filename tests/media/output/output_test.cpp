// The output writer's rules that need no outside reader: kinds, still names, the sound
// arithmetic, and the failures at creation and while writing.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "include/qelutil.h"
#include "media/guard/guard.h"
#include "media/output/output_internal.h"

namespace {

// One status call as the writer made it. In the tests below kind 2 goes with errors, and kind 3
// with an empty text goes with a declined overwrite.
struct Said {
  std::string text;
  int32_t kind;
};
std::vector<Said> gSaid;
// The status callback handed to OGFileCreate. It appends to gSaid, so a test clears the list
// before the creation it wants to judge. A null text is stored as "(null)", because building a
// std::string from a null pointer is undefined; such a message then fails a text comparison.
int32_t QELAPI Record(const char* text, int32_t kind) {
  gSaid.push_back({text ? text : "(null)", kind});
  return 0;
}
int AnswerNo(const char*, int) { return 0; }
// An answer of 1 lets the writer replace an existing file; an answer of 0 makes the creation
// return null.
int AnswerYes(const char*, int) { return 1; }
std::vector<std::string> gAsked;
// Declines, and notes the file name in question, so a test can check both how often it was asked
// and about which file.
int AnswerNoAndNote(const char* name, int) {
  gAsked.push_back(name);
  return 0;
}

// The directory is made at the first call and kept in the static, so later calls build their paths
// in the same place. mkdtemp fills in the X characters of its argument, which is why t is a
// writable array and not a pointer to a literal.
std::string Scratch(const char* leaf) {
  static std::string dir;
  if (dir.empty()) {
    char t[] = "/tmp/ogfile_test_XXXXXX";
#ifdef _WIN32
    dir = std::string(getenv("TEMP") ? getenv("TEMP") : ".") + "\\ogfile_test";
    mkdir(dir.c_str());
#else
    dir = mkdtemp(t);
#endif
  }
  return dir + "/" + leaf;
}

bool Exists(const std::string& name) {
  FILE* f = fopen(name.c_str(), "rb");
  if (f) fclose(f);
  return f != nullptr;
}

const uint32_t kEightBit = 1;  // input flags: a palette mode

struct Case {
  const char* ext;
  bool trueColour;
  int kind;
};

TEST(OGFileNames, KindFromExtensionAndDepth) {
  // An empty extension stands for a flic. True colour turns flic, gif and pcx into
  // kOutUnsupported, letter case makes no difference, and the longer spellings tiff and jpeg are
  // not recognised.
  static const Case cases[] = {
      {"", false, kOutFlic},          {"flc", false, kOutFlic},  {"FLC", true, kOutUnsupported},
      {"", true, kOutUnsupported},    {"avi", true, kOutAvi},    {"Avi", false, kOutAvi},
      {"bmp", true, kOutBmp},         {"jpg", false, kOutJpeg},  {"PNG", true, kOutPng},
      {"tga", false, kOutTga},        {"tif", true, kOutTif},    {"pcx", false, kOutPcx},
      {"pcx", true, kOutUnsupported}, {"gif", false, kOutGif},   {"gif", true, kOutUnsupported},
      {"tiff", true, kOutUnsupported}, {"jpeg", true, kOutUnsupported}, {"txt", false, kOutUnsupported},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OutputKindOf(c.ext, c.trueColour), c.kind) << c.ext << " " << c.trueColour;
  }
}

TEST(OGFileNames, TemplateAndNumbers) {
  struct N {
    const char* name;
    int32_t frames;
    int32_t number;
    const char* expect;
  };
  // The digits follow the frame count, not the number being written: 10 frames take two digits
  // although the last number is 9, and one frame or none takes no digits. The names with %d and #
  // must come through as plain text, and dir.bmp/p.bmp must get its number in the file part, not
  // in the directory.
  static const N cases[] = {
      {"out.bmp", 250, 0, "out000.bmp"},   {"out.bmp", 250, 249, "out249.bmp"},
      {"out.bmp", 1, 0, "out.bmp"},        {"out.bmp", 0, 0, "out.bmp"},
      {"out.bmp", 9, 8, "out8.bmp"},       {"out.bmp", 10, 3, "out03.bmp"},
      {"out.bmp", 99, 98, "out98.bmp"},    {"out.bmp", 100, 7, "out007.bmp"},
      {"out.bmp", 9999, 12, "out0012.bmp"}, {"out.bmp", 10000, 12, "out00012.bmp"},
      {"a.b.bmp", 20, 5, "a.b05.bmp"},     {"Shot.BMP", 20, 5, "Shot05.BMP"},
      {"50%d.png", 20, 1, "50%d01.png"},   {"x#.tga", 12, 11, "x#11.tga"},
      {"dir.bmp/p.bmp", 3, 2, "dir.bmp/p2.bmp"},
  };
  for (const N& c : cases) {
    // Each name in the table has a dot, so strrchr does not return null here. The length passed to
    // OutputStillName is one more than the extension's, to count that dot.
    const char* ext = strrchr(c.name, '.') + 1;
    char templ[256], name[256];
    ASSERT_TRUE(OutputStillTemplate(c.name, ext, OutputDigits(c.frames), templ, sizeof templ));
    ASSERT_TRUE(OutputStillName(templ, OutputDigits(c.frames), (uint32_t)strlen(ext) + 1, c.number,
                                name, sizeof name));
    EXPECT_STREQ(name, c.expect) << c.name << " " << c.frames;
  }
  // The name has 12 characters before a digit is added, so 8 bytes cannot hold the template and
  // the call has to report false.
  char small[8];
  EXPECT_FALSE(OutputStillTemplate("longname.bmp", "bmp", 2, small, sizeof small));
}

TEST(OGFileSound, AmountsFromThePartsExample) {
  OutputSoundPlan p;
  // 22050 samples x 2 bytes x 2 channels is 88200 bytes a second, and the lead is 16540 sample
  // frames x 4 bytes = 66160.
  ASSERT_TRUE(OutputPlanSound(22050, 16, 2, 300, 30, 1, &p));
  EXPECT_EQ(p.bytesPerSecond, 88200u);
  EXPECT_EQ(p.initialFrames, 16540u);
  EXPECT_EQ(p.lead, 66160u);
  EXPECT_EQ(OutputSoundDue(p, 0, 30, 1, 0, p.total), 66160u);
  for (int n = 1; n < 50; n++) {
    // Call 0 took the lead, and calls 1 to n - 1 took 88200 / 30 = 2940 bytes each. By call n the
    // track should stand at 66160 + 2940n, which leaves 2940 after what was submitted.
    uint64_t submitted = 66160 + 2940ull * (n - 1);
    EXPECT_EQ(OutputSoundDue(p, n, 30, 1, submitted, p.total - submitted), 2940u);
  }
  // Bytes a second x calls x denominator passes 32 bits within a second of video.
  ASSERT_TRUE(OutputPlanSound(44100, 16, 2, 100000, 30000, 1001, &p));
  EXPECT_EQ(p.lead, 132304u);
  // The product 176400 x 100 x 1001 is 17,657,640,000, hence the ull. Divided by 30000 it gives
  // 588588, and the lead brings it to 720892, already a multiple of the 4-byte block, so the
  // rounding below takes nothing off.
  uint64_t due = 176400ull * 100 * 1001 / 30000 + 132304;
  EXPECT_EQ(due, 720892u);
  EXPECT_EQ(OutputSoundDue(p, 100, 30000, 1001, 0, p.total), 720892u - 720892u % 4);
  EXPECT_FALSE(OutputPlanSound(22050, 16, 2, 10, 0, 1, &p));
  EXPECT_FALSE(OutputPlanSound(0, 16, 2, 10, 30, 1, &p));
  EXPECT_FALSE(OutputPlanSound(22050, 12, 2, 10, 30, 1, &p));
}

TEST(OGFileSound, WholeBlocksAddingUpToTheTrack) {
  static const int32_t rates[][2] = {{30, 1}, {25, 1}, {30000, 1001}};
  static const int32_t samples[] = {11025, 22050, 44100};
  for (auto& fr : rates) {
    for (int32_t rate : samples) {
      for (int bits = 8; bits <= 16; bits += 8) {
        for (int ch = 1; ch <= 2; ch++) {
          OutputSoundPlan p;
          const int32_t frames = 1000;
          ASSERT_TRUE(OutputPlanSound(rate, bits, ch, frames, fr[0], fr[1], &p));
          // These two must move together, as OutputSoundDue is given both. left is unsigned, so an
          // amount larger than the remainder would wrap it round; the closing comparison with the
          // total catches a track that ran over or fell short.
          uint64_t submitted = 0, left = p.total;
          EXPECT_EQ(p.total % p.blockAlign, 0u);
          for (int32_t n = 0; n < frames; n++) {
            uint32_t a = OutputSoundDue(p, n, fr[0], fr[1], submitted, left);
            if (n == 0) EXPECT_EQ(a, p.lead);
            // A part of a block would put the samples of later calls out of step. ASSERT ends the
            // test at the first one instead of repeating the failure for up to 1000 calls.
            ASSERT_EQ(a % p.blockAlign, 0u) << rate << " " << bits << " " << ch << " call " << n;
            submitted += a;
            left -= a;
          }
          EXPECT_EQ(submitted, p.total) << rate << " " << bits << " " << ch << " " << fr[0];
        }
      }
    }
  }
}

// A TGA still and a flic are ours in both builds, so the failures are tried on them.
TEST(OGFileFailures, RefusedAtCreation) {
  // With consent given beforehand, a refusal below cannot come from the overwrite question. The
  // hook outlives the test, so it is reset at the end for the tests that follow.
  OutputSetAsk(AnswerYes);
  std::string tga = Scratch("f.tga"), flic = Scratch("anim");
  std::string longName = Scratch(std::string(250, 'n').append(".tga").c_str());
  struct F {
    std::string name;
    int32_t w, h, pitch, num, den;
    uint32_t in;
    const char* text;
  };
  // Among the sizes, 70000 x 70000 is 4,900,000,000 pixels, past 32 bits, and a pitch of 8 is less
  // than the width of 10. A flic without the palette flag counts as true colour and is refused
  // like the gif and the pcx.
  const F cases[] = {
      {tga, 0, 10, 0, 30, 1, 0, "The output frame size is not valid."},
      {tga, 10, 0, 10, 30, 1, 0, "The output frame size is not valid."},
      {tga, 70000, 70000, 70000, 30, 1, 0, "The output frame size is not valid."},
      {tga, 10, 10, 8, 30, 1, 0, "The output frame size is not valid."},
      {flic, 10, 10, 12, 0, 1, kEightBit, "The output frame rate is not valid."},
      {flic, 10, 10, 12, 30, 0, kEightBit, "The output frame rate is not valid."},
      {flic, 10, 10, 12, 30, 1, 0, "Unsupported output file type or color depth."},
      {Scratch("g.gif"), 10, 10, 10, 30, 1, 0, "Unsupported output file type or color depth."},
      {Scratch("g.pcx"), 10, 10, 10, 30, 1, 0, "Unsupported output file type or color depth."},
      {longName, 10, 10, 10, 30, 1, 0, "The output file name is too long."},
  };
  for (const F& c : cases) {
    gSaid.clear();
    OGFileRecord* r = OGFileCreate(nullptr, c.name.c_str(), 1, c.num, c.den, c.w, c.h, c.pitch,
                                   Record, 0, c.in);
    EXPECT_EQ(r, nullptr) << c.text;
    // This has to hold before gSaid[0] is read, and it shows that the reason was given exactly
    // once.
    ASSERT_EQ(gSaid.size(), 1u) << c.text;
    EXPECT_EQ(gSaid[0].text, c.text);
    EXPECT_EQ(gSaid[0].kind, 2);
  }
  // Under the dialog shell the unsupported kind is refused without a word.
  gSaid.clear();
  EXPECT_EQ(OGFileCreate(nullptr, flic.c_str(), 1, 30, 1, 8, 8, 8, Record, 1, 0), nullptr);
  EXPECT_TRUE(gSaid.empty());
  // A still name longer than its field is refused, not cut.
  std::string wide = Scratch(std::string(120, 'w').append(".tga").c_str());
  gSaid.clear();
  // Twenty frames make this a numbered still, with two digits added to the name, unlike the long
  // name above, which asks for one frame.
  EXPECT_EQ(OGFileCreate(nullptr, wide.c_str(), 20, 30, 1, 8, 8, 8, Record, 2, 0), nullptr);
  ASSERT_EQ(gSaid.size(), 1u);
  EXPECT_EQ(gSaid[0].text, "The output file name is too long.");
  OutputSetAsk(nullptr);
}

TEST(OGFileFailures, OverwriteDeclined) {
  std::string tga = Scratch("kept.tga"), flc = Scratch("kept.flc");
  for (const std::string& n : {tga, flc}) {
    FILE* f = fopen(n.c_str(), "wb");
    fputs("keep", f);
    fclose(f);
  }
  OutputSetAsk(AnswerNoAndNote);
  // The flic writer adds ".flc" to a name without one: the question is about that file.
  std::string bare = Scratch("kept");
  const std::string names[] = {tga, bare};
  const uint32_t inputs[] = {0, kEightBit};
  for (int i = 0; i < 2; i++) {
    gSaid.clear();
    gAsked.clear();
    EXPECT_EQ(OGFileCreate(nullptr, names[i].c_str(), 1, 30, 1, 8, 8, 8, Record, 0, inputs[i]), nullptr);
    ASSERT_EQ(gSaid.size(), 1u);
    // Kind 3 with an empty text sets a declined overwrite apart from a failure, which comes as
    // kind 2 with a reason.
    EXPECT_EQ(gSaid[0].kind, 3);
    EXPECT_EQ(gSaid[0].text, "");
    ASSERT_EQ(gAsked.size(), 1u);
    EXPECT_EQ(gAsked[0], i == 0 ? tga : flc);
  }
  // Still the 4 bytes of "keep": the question must come before the file is opened for writing,
  // since that would empty it.
  for (const std::string& n : {tga, flc}) EXPECT_EQ(qelfilesize(n.c_str()), 4u) << n;
  // Bit 1: no question.
  gAsked.clear();
  OGFileRecord* r = OGFileCreate(nullptr, bare.c_str(), 1, 30, 1, 8, 8, 8, Record, 2, kEightBit);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(gAsked.empty());
  // One byte for each of the 8 x 8 pixels, and three for each of 256 palette entries.
  uint8_t frame[64] = {1, 2, 3}, palette[768] = {9, 9, 9};
  OGFilePut(r, frame, palette);
  EXPECT_GT(OGFileClose(r), 4u);
  OutputSetAsk(nullptr);
}

TEST(OGFileFailures, NarrowPitchAndStillSizes) {
  OutputSetAsk(AnswerYes);
  // Rows 6 apart for a 6-wide frame: the flic is 8 wide, and the writer must not read 8 a row.
  std::string flc = Scratch("narrow.flc");
  OGFileRecord* r = OGFileCreate(nullptr, flc.c_str(), 2, 30, 1, 6, 5, 6, Record, 0, kEightBit);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->kind, 0);
  // The buffer ends right after the fifth row. That row starts at offset 24, so taking 8 bytes
  // from it would run to 32 in a buffer of 30.
  std::vector<uint8_t> frame(6 * 5, 7);
  uint8_t palette[768] = {};
  OGFilePut(r, frame.data(), palette);
  OGFilePut(r, frame.data(), palette);
  EXPECT_EQ(r->error, 0);
  EXPECT_STREQ(r->description, flc.c_str());
  uint64_t size = OGFileClose(r);
  EXPECT_EQ(size, qelfilesize(flc.c_str()));
  FlicReader* fr = QelFlicOpen(flc.c_str());
  ASSERT_NE(fr, nullptr);
  EXPECT_EQ(fr->width, 8);
  QelFlicClose(fr);

  // Stills: the sum of their sizes, and the description "first to last".
  std::string tga = Scratch("sum.tga");
  // Twelve declared frames fix two digits although three are written, hence sum00 to sum02. Rows
  // lie 4 pixels of 4 bytes apart, so two rows take the 32 bytes of px, while the output depth is
  // 24.
  r = OGFileCreate(nullptr, tga.c_str(), 12, 30, 1, 3, 2, 4, Record, 0, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->depth, 24);
  std::vector<uint8_t> px(4 * 4 * 2, 0x55);
  uint64_t sum = 0;
  for (int i = 0; i < 3; i++) OGFilePut(r, px.data(), nullptr);
  for (int i = 0; i < 3; i++) {
    char n[32];
    snprintf(n, sizeof n, "sum%02d.tga", i);
    sum += qelfilesize(Scratch(n).c_str());
  }
  // The running total must match the sizes on disk before the close, so a still has to be complete
  // by the time its put returns.
  EXPECT_EQ(r->written, sum);
  EXPECT_EQ(std::string(r->description), Scratch("sum00.tga") + " to " + Scratch("sum02.tga"));
  EXPECT_EQ(OGFileClose(r), sum);
  OutputSetAsk(nullptr);
}

#ifndef _WIN32
// A full disk: every write fails; the failure is said once and the output is not reported as
// written.
TEST(OGFileFailures, FullDisk) {
  OutputSetAsk(AnswerYes);
  const char* leaves[] = {"full.flc", "full.tga"};
  const uint32_t inputs[] = {kEightBit, 0};
  for (int i = 0; i < 2; i++) {
    std::string n = Scratch(leaves[i]);
    // symlink fails when the name exists, so a leftover goes first. Opening the link for writing
    // reaches /dev/full, where writes fail for lack of space.
    unlink(n.c_str());
    ASSERT_EQ(symlink("/dev/full", n.c_str()), 0);
    gSaid.clear();
    OGFileRecord* r = OGFileCreate(nullptr, n.c_str(), 1, 30, 1, 64, 64, 64, Record, 2, inputs[i]);
    if (!r) {
      // The flic writer writes its header at creation: a full disk refuses it there.
      ASSERT_EQ(gSaid.size(), 1u);
      EXPECT_EQ(gSaid[0].text, "Error creating the output flic.");
      unlink(n.c_str());
      continue;
    }
    // Room for four bytes a pixel, 16384 in all; the palette case needs the first 4096. The fill
    // varies from byte to byte (0, 221, 187, ...), so a compressing writer cannot reduce the frame
    // to a few runs.
    std::vector<uint8_t> px(64 * 64 * 4);
    for (size_t k = 0; k < px.size(); k++) px[k] = (uint8_t)(k * 7919 >> 3);
    uint8_t palette[768] = {};
    OGFilePut(r, px.data(), palette);
    // This put follows one that may already have failed; it must not report the failure a second
    // time.
    OGFilePut(r, px.data(), palette);
    EXPECT_EQ(OGFileClose(r), 0u) << leaves[i];
    int errors = 0;
    // Other kinds of status may appear as well; the count concerns errors alone.
    for (const Said& s : gSaid) errors += s.kind == 2;
    EXPECT_EQ(errors, 1) << leaves[i];
    unlink(n.c_str());
  }
  OutputSetAsk(nullptr);
}
#endif

#ifdef _WIN32
// A crash inside the codec choice costs the creation, with the codec's warning first.
void CrashingChooser(OutputCodecChoice*) { QelRaiseTestFault(kQelFaultTest); }

TEST(OGFileFailures, CrashWhileChoosingTheCodec) {
  OutputSetAsk(AnswerYes);
  // The chooser stays installed until it is replaced, so it is reset below; otherwise a later
  // creation that asks for a codec would crash in it too.
  OutputSetCodecChooser(CrashingChooser);
  std::string avi = Scratch("crash.avi");
  gSaid.clear();
  EXPECT_EQ(OGFileCreate(nullptr, avi.c_str(), 1, 30, 1, 8, 8, 8, Record, 0, 0), nullptr);
  // Creation must survive the fault and go on to its own failure message, which is why two texts
  // are expected, in this order.
  ASSERT_EQ(gSaid.size(), 2u);
  EXPECT_EQ(gSaid[0].kind, 2);
  EXPECT_NE(gSaid[0].text.find("the codec you chose is broken"), std::string::npos);
  EXPECT_EQ(gSaid[1].text, "Error creating the output AVI file.");
  EXPECT_FALSE(Exists(avi));
  OutputSetCodecChooser(nullptr);
  OutputSetAsk(nullptr);
}
#endif

}  // namespace
