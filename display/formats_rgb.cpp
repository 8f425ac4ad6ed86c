// The BlitFormat records of the 24- and 32-bit layouts (SurfaceTypes 1 to 6).
#include "display/pixel_kernels.h"
#include "display/pixel_mmx.h"

using namespace pixel;

BlitFormat g_formatBgr24 = MakeFormat<Rgb24Layout<false>>(MmxRowPairs<MmxRgb<3, false, false>>());
BlitFormat g_formatRgb24 = MakeFormat<Rgb24Layout<true>>(MmxRowPairs<MmxRgb<3, true, false>>());
BlitFormat g_formatBgrx32 = MakeFormat<Rgb32Layout<false, false>>(MmxRowPairs<MmxRgb<4, false, false>>());
BlitFormat g_formatRgbx32 = MakeFormat<Rgb32Layout<true, false>>(MmxRowPairs<MmxRgb<4, true, false>>());
BlitFormat g_formatBgra32 = MakeFormat<Rgb32Layout<false, true>>(MmxRowPairs<MmxRgb<4, false, true>>());
BlitFormat g_formatRgba32 = MakeFormat<Rgb32Layout<true, true>>(MmxRowPairs<MmxRgb<4, true, true>>());
