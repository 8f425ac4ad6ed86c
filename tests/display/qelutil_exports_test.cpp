// The frame conversion exports of qelutil.dll, bound by plain name from a 32-bit caller.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

typedef void(__stdcall* InitProc)(uint32_t);
// With __stdcall the callee removes the arguments from the stack, so these parameter lists must
// match the exports exactly.
typedef void(__stdcall* Blit32Proc)(uint8_t*, uint32_t, uint32_t, int32_t, const uint8_t*, uint32_t,
                                    uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
typedef void(__stdcall* Blit32AlphaProc)(uint8_t*, uint32_t, uint32_t, int32_t, const uint8_t*,
                                         uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                         const uint8_t*, uint32_t);

// Runs both blits on one tiny picture and compares whole pixels. The DLL is found through
// QEL_BUILD_DIR, and without it the test fails.
TEST(QelutilExports, ConvertThroughTheDll) {
  const char* build = getenv("QEL_BUILD_DIR");
  ASSERT_NE(build, nullptr);
  HMODULE dll = LoadLibraryA((std::string(build) + "/bin/qelutil.dll").c_str());
  ASSERT_NE(dll, nullptr);
  InitProc init = (InitProc)(void*)GetProcAddress(dll, "YUV_init");
  Blit32Proc blit = (Blit32Proc)(void*)GetProcAddress(dll, "YUV_blit_32bpp");
  Blit32AlphaProc blitAlpha = (Blit32AlphaProc)(void*)GetProcAddress(dll, "YUV_blit_32abpp");
  ASSERT_TRUE(init && blit && blitAlpha);
  init(0xFFFFFFFFu);
  // 4 x 2 planes of Y 100, U 90, V 200 and alpha 0xFF; width doubled (scale mode 3).
  std::vector<uint8_t> planes(4 * 2 + 2 * 2, 100);
  // The V plane lies before the U plane, directly behind the 8 luminance bytes.
  planes[8] = 200;    // V
  planes[9] = 200;
  planes[10] = 90;    // U
  planes[11] = 90;
  // Two rows of 8 pixels at 4 bytes take 64 bytes; the last 8 are a guard.
  std::vector<uint8_t> alpha(8, 0xFF), out(8 * 2 * 4 + 8, 0xEE);
  blitAlpha(out.data(), 0, 0, 32, planes.data(), 0, 0, 4, 2, 4, 2, alpha.data(), 3u << 28);
  for (int i = 0; i < 16; i++) {
    uint32_t px;
    memcpy(&px, &out[4 * i], 4);
    // V above 128 lifts red to 0xD3 and U below 128 lowers blue to 0x15, with green at 0x35 and
    // the alpha byte on top.
    EXPECT_EQ(px, 0xFFD33515u) << i;
  }
  EXPECT_EQ(out[64], 0xEE);
  blit(out.data(), 0, 0, 32, planes.data(), 0, 0, 4, 2, 4, 2, 0x10000);   // red and blue exchanged
  uint32_t px;
  memcpy(&px, out.data(), 4);
  // The same colour with its outer bytes exchanged; the top byte is now 0 where the alpha blit had
  // left 0xFF.
  EXPECT_EQ(px, 0x001535D3u);
  FreeLibrary(dll);
}

}  // namespace
