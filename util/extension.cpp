// HasExtension stands alone because the player carries it without the rest of the path routines.
#include <string.h>

#include "include/qelutil.h"

extern "C" char* QELAPI HasExtension(char* path) {
  if (!path) return nullptr;
  for (size_t i = strlen(path); i > 0; i--) {
    char c = path[i - 1];
    if (c == ':' || c == '\\') return nullptr;
    if (c == '.') return path + i - 1;
  }
  return nullptr;
}
