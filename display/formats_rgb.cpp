// The BlitFormat records of the 24- and 32-bit layouts (SurfaceTypes 1 to 6).
#include "display/pixel_kernels.h"
#include "display/pixel_mmx.h"
#include "display/pixel_sse2.h"

using namespace pixel;

BlitFormat g_formatBgr24 = MakeSimdFormat<Rgb24Layout<false>, Sse2Rgb<3, false, false>>();
BlitFormat g_formatRgb24 = MakeSimdFormat<Rgb24Layout<true>, Sse2Rgb<3, true, false>>();
BlitFormat g_formatBgrx32 = MakeSimdFormat<Rgb32Layout<false, false>, Sse2Rgb<4, false, false>>();
BlitFormat g_formatRgbx32 = MakeSimdFormat<Rgb32Layout<true, false>, Sse2Rgb<4, true, false>>();
BlitFormat g_formatBgra32 = MakeSimdFormat<Rgb32Layout<false, true>, Sse2Rgb<4, false, true>>();
BlitFormat g_formatRgba32 = MakeSimdFormat<Rgb32Layout<true, true>, Sse2Rgb<4, true, true>>();
