// The BlitFormat records of the 16-bit layouts: one for SurfaceTypes 7 to 12 packed through the
// tables YUV_init built for the type, and the two alpha layouts Argb4444 and Argb1555.
#include "display/pixel_kernels.h"
#include "display/pixel_mmx.h"
#include "display/pixel_sse2.h"

using namespace pixel;

BlitFormat g_format16 = MakeSimdFormat<Word16Layout<0>, Sse216<0>>();
BlitFormat g_formatArgb4444 = MakeSimdFormat<Word16Layout<1>, Sse216<1>>();
BlitFormat g_formatArgb1555 = MakeSimdFormat<Word16Layout<2>, Sse216<2>>();
