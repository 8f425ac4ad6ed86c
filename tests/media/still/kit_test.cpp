// The kit's own contract: image sizes and their limits, the table of formats, in-memory round
// trips of our own formats, the checks of a caller's image, and formats absent from a build.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#ifndef _WIN32
#include <unistd.h>
#endif

#include "include/qelutil.h"
#include "media/still/still_formats.h"

namespace {

// Checks the still-image kit mostly in memory: StillImageAlloc makes an image, Paint fills it, an
// encoder turns it into a buffer, and the matching loader fills a second image that is compared
// with the first. The buffer from an encoder belongs to the caller and goes back through qelfree,
// while images go back through StillImageFree. The table test looks at the codecs without running
// them. The last two tests are built outside Windows only and use files of their own under /tmp.
TEST(StillKitImages, SizesAndLimits) {
  // Rows are padded to a multiple of 4 bytes: 97 pixels of 24 bits take 291 bytes, so rowBytes is
  // 292.
  struct Case { int32_t w, h, depth; int result; int32_t rowBytes; };
  static const Case kCases[] = {
      {1, 1, 8, StillOk, 4},         {97, 61, 24, StillOk, 292},    {98, 2, 8, StillOk, 100},
      {65536, 1, 8, StillOk, 65536}, {65537, 1, 8, StillTooLarge, 0}, {1, 65536, 8, StillTooLarge, 0},
      {65536, 65535, 24, StillTooLarge, 0},  // 12 GB: refused on the product, nothing allocated
      {0, 5, 8, StillBadImage, 0},   {5, -1, 8, StillBadImage, 0},  {5, 5, 16, StillBadImage, 0},
      {5, 5, 32, StillBadImage, 0},
  };
  for (const Case& c : kCases) {
    StillImage img;
    // Filled with junk first, so the null pointers expected after a refusal must have been written
    // by the call itself.
    memset(&img, 0x55, sizeof img);
    EXPECT_EQ(StillImageAlloc(&img, c.w, c.h, c.depth), c.result) << c.w << "x" << c.h << "x" << c.depth;
    if (c.result != StillOk) {
      EXPECT_EQ(img.bits, nullptr);
      EXPECT_EQ(img.palette, nullptr);
      continue;
    }
    EXPECT_EQ(img.rowBytes, c.rowBytes);
    EXPECT_EQ(img.width, c.w);
    EXPECT_EQ(img.colours, 0);
    ASSERT_NE(img.palette, nullptr);
    // 256 entries of four bytes are allocated and zeroed at either depth, so a 24-bit image has a
    // palette as well.
    for (uint32_t i = 0; i < 1024; i++) ASSERT_EQ(img.palette[i], 0);
    for (uint32_t i = 0; i < (uint32_t)img.rowBytes * img.height; i++) ASSERT_EQ(img.bits[i], 0);
    StillImageFree(&img);
    EXPECT_EQ(img.bits, nullptr);
    StillImageFree(&img);  // a freed (zeroed) descriptor frees nothing
  }
}

TEST(StillKitImages, CodecTable) {
  // The graphics input's probe order and kinds, the alpha loads of TGA and TIFF only.
  static const int kOrder[] = {StillBmp, StillPcx, StillPng, StillTga, StillTif, StillJpeg, StillGif};
  static const char* const kExt[] = {".bmp", ".pcx", ".png", ".tga", ".tif", ".jpg", ".gif"};
  // Written as plain numbers, so a changed format value shows up here.
  static const int kKinds[] = {3, 9, 8, 7, 5, 6, 4};
  for (int i = 0; i < 7; i++) {
    const StillCodec* c = StillCodecOf(kOrder[i]);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->format, kKinds[i]);
    EXPECT_STREQ(c->extension, kExt[i]);
    EXPECT_TRUE(c->info && c->load && c->save);
    // The pointer is null for the other formats, so a caller has to test it before use.
    EXPECT_EQ(c->loadAlpha != nullptr, kOrder[i] == StillTga || kOrder[i] == StillTif);
  }
  // The numbers just outside 3 to 9 give null and not some neighbouring codec.
  EXPECT_EQ(StillCodecOf(0), nullptr);
  EXPECT_EQ(StillCodecOf(10), nullptr);
  // Calling the start-up twice is allowed, and the second call reports success again.
  EXPECT_EQ(QelVICInit(), 1);
  EXPECT_EQ(QelVICInit(), 1);
}

// A picture of odd width with runs, single bytes of 0xC0 and above, and every palette entry.
void Paint(StillImage* img) {
  for (int32_t y = 0; y < img->height; y++) {
    // Rows are reached from the top through the helper, so the pattern does not depend on the
    // order in which rows are stored.
    uint8_t* row = StillRowFromTop(img, y);
    for (int32_t x = 0; x < img->width; x++) {
      // Five equal pixels form a run, and after them neighbours differ by 37. In row 0, pixel 6 is
      // 222 (0xDE): PCX marks runs with the two top bits, so such a lone byte must itself be
      // stored as a run of one.
      uint32_t v = x < 5 ? 7u : (uint32_t)(x * 37 + y * 11) & 0xFF;
      if (img->depth == 8) row[x] = (uint8_t)v;
      else row[x * 3] = (uint8_t)v, row[x * 3 + 1] = (uint8_t)(v ^ 0xC3), row[x * 3 + 2] = (uint8_t)y;
    }
  }
  for (int i = 0; i < 256; i++) {
    // The fourth byte of each entry stays 0 from the allocation. The PCX test compares all 1024
    // bytes, so the loader has to leave it 0 too.
    img->palette[i * 4] = (uint8_t)i, img->palette[i * 4 + 1] = (uint8_t)(255 - i), img->palette[i * 4 + 2] = (uint8_t)(i * 7);
  }
  img->colours = img->depth == 8 ? 256 : 0;
}

TEST(StillKitOwn, RoundTripsInMemory) {
  // A TGA packet holds at most 128 pixels, so a row of 130 cannot fit in one; width 1 has no
  // neighbour to form a run with.
  for (int32_t w : {1, 13, 64, 130}) {
    StillImage eight{}, deep{};
    ASSERT_EQ(StillImageAlloc(&eight, w, 7, 8), StillOk);
    ASSERT_EQ(StillImageAlloc(&deep, w, 7, 24), StillOk);
    Paint(&eight);
    Paint(&deep);
    uint8_t* file = nullptr;
    uint32_t n = 0;
    // PCX: 8-bit only, read back index for index with its 256 colours.
    ASSERT_EQ(PcxEncode(&eight, &file, &n), StillOk);
    StillImage info, back{};
    ASSERT_EQ(PcxInfoMem(file, n, &info), StillOk);
    EXPECT_EQ(info.width, w);
    EXPECT_EQ(info.depth, 8);
    // The target is one pixel wider than the picture, which the loaders accept. For width 64 its
    // rows take 68 bytes instead of 64, so a loader stepping by the picture's own row size would
    // misplace them.
    ASSERT_EQ(StillImageAlloc(&back, w + 1, 7, 8), StillOk);
    ASSERT_EQ(PcxLoadMem(file, n, &back), StillOk);
    for (int32_t y = 0; y < 7; y++)
      EXPECT_EQ(memcmp(StillRowFromTop(&back, y), StillRowFromTop(&eight, y), (size_t)w), 0) << "row " << y;
    EXPECT_EQ(memcmp(back.palette, eight.palette, 1024), 0);
    qelfree(file);
    StillImageFree(&back);
    EXPECT_EQ(PcxEncode(&deep, &file, &n), StillBadImage);
    // TGA: plain and run-length coded, 8-bit pictures expanded through their palette.
    for (int32_t option : {0, 1}) {
      for (StillImage* src : {&eight, &deep}) {
        ASSERT_EQ(TgaEncode(src, option, &file, &n), StillOk);
        ASSERT_EQ(TgaInfoMem(file, n, &info), StillOk);
        EXPECT_EQ(info.depth, 24);
        ASSERT_EQ(StillImageAlloc(&back, w + 1, 7, 24), StillOk);
        ASSERT_EQ(TgaLoadMem(file, n, &back, nullptr), StillOk);
        for (int32_t y = 0; y < 7; y++) {
          const uint8_t* a = StillRowFromTop(src, y);
          const uint8_t* b = StillRowFromTop(&back, y);
          for (int32_t x = 0; x < w; x++) {
            // An 8-bit pixel is compared through its palette entry: index 7 must come back as the
            // bytes 7, 248, 49.
            const uint8_t* c = src->depth == 24 ? a + x * 3 : src->palette + a[x] * 4;
            ASSERT_EQ(memcmp(c, b + x * 3, 3), 0) << "option " << option << " at " << x << "," << y;
          }
        }
        qelfree(file);
        StillImageFree(&back);
      }
    }
    StillImageFree(&eight);
    StillImageFree(&deep);
  }
}

TEST(StillKitOwn, CallersImageChecked) {
  StillImage src{};
  ASSERT_EQ(StillImageAlloc(&src, 20, 10, 24), StillOk);
  Paint(&src);
  uint8_t* file = nullptr;
  uint32_t n = 0;
  ASSERT_EQ(TgaEncode(&src, 1, &file, &n), StillOk);
  // The target may be as wide as the picture or one pixel wider; height and depth must match
  // exactly.
  struct Case { int32_t w, h, depth; int result; };
  static const Case kCases[] = {{20, 10, 24, StillOk}, {21, 10, 24, StillOk}, {19, 10, 24, StillBadImage},
                                {20, 11, 24, StillBadImage}, {20, 9, 24, StillBadImage}, {20, 10, 8, StillBadImage}};
  for (const Case& c : kCases) {
    StillImage img{};
    ASSERT_EQ(StillImageAlloc(&img, c.w, c.h, c.depth), StillOk);
    EXPECT_EQ(TgaLoadMem(file, n, &img, nullptr), c.result) << c.w << "x" << c.h << "x" << c.depth;
    StillImageFree(&img);
  }
  // A caller's descriptor whose rows could not have been allocated is refused before any copy.
  StillImage huge = src;
  // This descriptor shares its pointers with src and is never freed itself. Only its sizes are
  // made up, at 196608 bytes a row and 65535 rows.
  huge.width = 65536, huge.height = 65535, huge.rowBytes = 65536 * 3;
  EXPECT_EQ(StillCheckSource(&huge), StillTooLarge);
  huge.width = -3;
  EXPECT_EQ(StillCheckSource(&huge), StillBadImage);
  StillImage none{};
  EXPECT_EQ(TgaLoadMem(file, n, &none, nullptr), StillBadImage);
  qelfree(file);
  EXPECT_EQ(TgaEncode(&none, 0, &file, &n), StillBadImage);
  // The variable still held the address freed above, so the refused encode must have set it to
  // null.
  EXPECT_EQ(file, nullptr);
  StillImageFree(&src);
}

#ifndef _WIN32
// Natively the imaging component's formats are absent: every call refuses, and a save touches no
// file (an existing one keeps its bytes).
TEST(StillKitAbsent, SystemFormatsRefused) {
  char dir[] = "/tmp/stillkitXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string bmp = std::string(dir) + "/x.bmp", kept = std::string(dir) + "/kept.png";
  FILE* f = fopen(bmp.c_str(), "wb");
  fwrite("BM", 1, 2, f);
  // The file exists and starts like a bitmap, so the refusal expected below is about the missing
  // format and not a missing file.
  fwrite(std::string(60, '\0').data(), 1, 60, f);
  fclose(f);
  f = fopen(kept.c_str(), "wb");
  fputs("keep me", f);
  fclose(f);
  EXPECT_FALSE(StillSystemCodecsAvailable());
  StillImage img{}, info;
  ASSERT_EQ(StillImageAlloc(&img, 4, 4, 24), StillOk);
  EXPECT_EQ(StillCodecOf(StillBmp)->info(bmp.c_str(), &info), StillUnavailable);
  EXPECT_EQ(StillCodecOf(StillBmp)->load(bmp.c_str(), &img), StillUnavailable);
  for (int fmt : {StillBmp, StillPng, StillTif, StillJpeg}) {
    int32_t option = fmt == StillJpeg ? 100 : 0;
    EXPECT_EQ(StillCodecOf(fmt)->save(kept.c_str(), &img, option), StillUnavailable) << fmt;
  }
  // Opening a file for writing would already empty it, so a save has to refuse before it opens the
  // target.
  f = fopen(kept.c_str(), "rb");
  char text[16] = {};
  ASSERT_TRUE(fgets(text, sizeof text, f));
  fclose(f);
  EXPECT_STREQ(text, "keep me");
  StillImageFree(&img);
  remove(bmp.c_str());
  remove(kept.c_str());
  rmdir(dir);
}

TEST(StillKitAbsent, JpegLevelHeld) {
  char name[] = "/tmp/stillkitiniXXXXXX";
  int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  close(fd);
  // The level is read from the file this variable names, which keeps the test away from real
  // settings.
  setenv("QEL_WININI", name, 1);
  struct Case { const char* text; int32_t level; };
  // A missing entry gives 100, and other values are held between 1 and 100: 0 and -5 become 1, 150
  // becomes 100.
  static const Case kCases[] = {{"", 100}, {"JPEGLevel=50\n", 50}, {"JPEGLevel=0\n", 1},
                                {"JPEGLevel=-5\n", 1}, {"JPEGLevel=150\n", 100}, {"JPEGLevel=1\n", 1}};
  for (const Case& c : kCases) {
    // The file is rewritten for each case under the same name, so a level remembered from an
    // earlier call would fail here.
    FILE* f = fopen(name, "w");
    fprintf(f, "[Qelsuite]\n%s", c.text);
    fclose(f);
    EXPECT_EQ(StillJpegLevel(), c.level) << c.text;
  }
  // Later tests in the same process would otherwise still be pointed at the removed file.
  unsetenv("QEL_WININI");
  remove(name);
}
#endif

}  // namespace
