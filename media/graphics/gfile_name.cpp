/*
 * Treats names as plain text, apart from one check that opens the file; comparing and completing
 * both rest on the same backward scan for the extension.
 */
#include "media/graphics/gfile_name.h"

#include <string.h>

#include "platform/plat.h"

const char* GFileExtension(const char* name) {
  for (size_t i = strlen(name); i > 0; i--) {
    char c = name[i - 1];
    if (c == ':' || c == '\\' || c == '/') return nullptr;
    if (c == '.') return name + i - 1;
  }
  return nullptr;
}

bool GFileExtensionIs(const char* name, const char* ext) {
  const char* e = GFileExtension(name);
  if (!e) return false;
  for (; *e && *ext; e++, ext++) {
    char a = *e, b = *ext;
    if (a >= 'a' && a <= 'z') a = (char)(a - 32);
    if (b >= 'a' && b <= 'z') b = (char)(b - 32);
    if (a != b) return false;
  }
  // Both have to end together, so ".tiff" is not taken for ".tif".
  return *e == 0 && *ext == 0;
}

bool GFileWithExtension(char* out, size_t outSize, const char* name, const char* ext) {
  size_t n = strlen(name);
  size_t e = (ext && !GFileExtension(name)) ? strlen(ext) : 0;
  // Equality is refused too, because the closing zero needs a byte: "clip" with ".avi" needs an
  // outSize of 9.
  if (n + e >= outSize) return false;
  memcpy(out, name, n);
  if (e) memcpy(out + n, ext, e);
  out[n + e] = 0;
  return true;
}

bool GFileExists(const char* name) {
  PlatFile f = PlatFileOpen(name, PlatOpenRead);
  if (f == PLAT_NO_FILE) return false;
  PlatFileClose(f);
  return true;
}

bool GFileNameUsable(const char* name) { return name && *name; }
