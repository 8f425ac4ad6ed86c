// The kit's initialisation as qelutil exports it.
#include "include/qelutil.h"
#include "media/still/still_image.h"

// Every call gives the first call's result (a later call never claims a success the first did
// not have).
extern "C" int32_t QELAPI QelVICInit(void) {
  static const int32_t first = StillKitInit();
  return first;
}
