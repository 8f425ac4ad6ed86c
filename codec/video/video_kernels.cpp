// The kernel table: constant-initialised with the plain kernels, so that it is usable before any
// start-up code has run, then switched to the SSE2 kernels during start-up when the processor
// has them.
#include "codec/video/video_kernels.h"

#include "platform/plat.h"

namespace {

const VideoKernels kPlain = {IdctPixelsPlain, IdctWritePlain, IdctAddPlain, IdctDoubledPlain,
                            DoubledPlain, IdctAddSadPlain};

#if defined(__SSE2__)
const VideoKernels kSse2 = {IdctPixelsSse2, IdctWriteSse2, IdctAddSse2, IdctDoubledSse2,
                           DoubledSse2, IdctAddSadSse2};
#endif

bool ChooseKernels() {
  const VideoKernels* best = VideoKernelsOf(VideoKernelsSse2);
  if (best && (PlatCpuFeatures() & PlatCpuSse2)) VideoKernel = *best;
  return true;
}

}  // namespace

VideoKernels VideoKernel = kPlain;

const VideoKernels* VideoKernelsOf(VideoKernelVariant variant) {
  switch (variant) {
    case VideoKernelsPlain:
      return &kPlain;
#if defined(__SSE2__)
    case VideoKernelsSse2:
      return &kSse2;
#endif
    default:
      return nullptr;
  }
}

// Start-up's one look at the processor.
static const bool s_chosen = ChooseKernels();
