// The output kind from the extension and depth, and the names of numbered stills.
#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include "media/output/output_internal.h"

namespace {

struct KindEntry {
  const char* extension;  // upper case, without the dot
  int kind;
  bool eightBitOnly;
};

static const KindEntry kKinds[] = {
    {"FLC", kOutFlic, true}, {"", kOutFlic, true},   {"AVI", kOutAvi, false},
    {"BMP", kOutBmp, false}, {"JPG", kOutJpeg, false}, {"PNG", kOutPng, false},
    {"TGA", kOutTga, false}, {"TIF", kOutTif, false},  {"PCX", kOutPcx, true},
    {"GIF", kOutGif, true},
};

bool SameNoCase(const char* a, const char* b) {
  for (; *a && *b; a++, b++) {
    if (toupper((unsigned char)*a) != toupper((unsigned char)*b)) return false;
  }
  return *a == *b;
}

}  // namespace

int OutputKindOf(const char* extension, bool trueColour) {
  for (const KindEntry& k : kKinds) {
    if (!SameNoCase(extension, k.extension)) continue;
    if (k.eightBitOnly && trueColour) return kOutUnsupported;
    return k.kind;
  }
  return kOutUnsupported;
}

int OutputDigits(int32_t frameCount) {
  if (frameCount >= 10000) return 5;
  if (frameCount >= 1000) return 4;
  if (frameCount >= 100) return 3;
  if (frameCount >= 10) return 2;
  if (frameCount >= 2) return 1;
  return 0;
}

bool OutputStillTemplate(const char* name, const char* extension, int digits, char* out,
                         uint32_t size) {
  size_t n = strlen(name);
  size_t cut = n;
  for (size_t i = 0; i < n; i++) {
    if (name[i] == '.' && SameNoCase(name + i + 1, extension)) {
      cut = i;
      break;
    }
  }
  // The extension "as written" is the name's own spelling of it.
  const char* ext = cut < n ? name + cut : "";
  size_t need = cut + (size_t)digits + strlen(ext) + 1;
  if (need > size) return false;
  memcpy(out, name, cut);
  memset(out + cut, '#', (size_t)digits);
  strcpy(out + cut + digits, ext);
  return true;
}

bool OutputStillName(const char* templ, int digits, uint32_t extChars, int32_t number, char* out,
                     uint32_t size) {
  size_t n = strlen(templ);
  if ((size_t)digits + extChars > n) return false;
  size_t head = n - extChars - (size_t)digits;
  char num[16];
  int w = snprintf(num, sizeof num, "%0*ld", digits, (long)number);
  if (digits == 0) w = 0;
  // A number wider than the field (more stills than the count said) widens the name.
  if (head + (size_t)w + extChars + 1 > size) return false;
  memmove(out, templ, head);
  memcpy(out + head, num, (size_t)w);
  memcpy(out + head + w, templ + n - extChars, extChars + 1);
  return true;
}
