// The TIFF directory reader (compression, samples, photometric) on arbitrary bytes.
#include "media/still/still_formats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  StillImage info{};
  TiffReadTags(data, (uint32_t)size, &info);
  return 0;
}
