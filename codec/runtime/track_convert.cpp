// ConvertWholeFrame apart from the other track-access operations: it needs a build of the frame
// conversion entry (qelutil's), which the sound-only users of track access do not link.
#include "codec/runtime/movie_runtime.h"
#include "codec/runtime/track_access.h"
#include "display/convert_to_buffer.h"

int32_t ConvertWholeFrame(MovieHandle* m, uint8_t* dst, int32_t pitch, uint32_t dstHeight,
                          uint32_t dx, uint32_t dy, uint32_t copyFlags) {
  if (!m) return 0;
  return ConvertToBuffer(m, dst, pitch, dstHeight, dx, dy, 0, 0, m->displayWidth,
                         m->displayHeight, copyFlags);
}
