// What the still-image fuzz targets share: an image for a picture the information call
// described, as the graphics input allocates it (one column wider).
#pragma once
#include "media/still/still_formats.h"

inline bool FuzzImageFor(const StillImage& info, StillImage* image, int depth) {
  return StillImageAlloc(image, info.width + 1, info.height, depth) == StillOk;
}
