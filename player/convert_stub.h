// TEMPORARY: the frame conversion entry on a MovieHandle, declared here until the decoder's own
// lands; removed then.
#pragma once
#include <stdint.h>

#include "codec/movie_runtime.h"

int32_t ConvertToBuffer(MovieHandle* m, uint8_t* dst, int32_t pitch, uint32_t dstHeight,
                        uint32_t dx, uint32_t dy, uint32_t sx, uint32_t sy, uint32_t sw,
                        uint32_t sh, uint32_t copyFlags);
