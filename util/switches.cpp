// Command-line switches: '/', a key compared after upper-casing the text's byte, and a value
// written directly behind the key. A switch found is cut out, so each is taken once.
#include <string.h>

#include "util/text.h"

void CutText(char* at, size_t count) { memmove(at, at + count, strlen(at + count) + 1); }

void CopyBounded(char* out, size_t outSize, const char* src, size_t len) {
  if (!out || outSize == 0) return;
  if (len > outSize - 1) len = outSize - 1;
  memmove(out, src, len);
  out[len] = 0;
}

namespace {

enum ValueKind { kFlag, kNumber, kFraction, kString };

bool StartsNumber(const char* v) { return IsDigitByte(v[0]) || (v[0] == '-' && IsDigitByte(v[1])); }

// Where the value of a switch of this kind ends, or null when the bytes after the key do not
// have the kind's form (the candidate is then passed over).
const char* ValueEnd(const char* v, ValueKind kind) {
  switch (kind) {
    case kFlag:
      return (signed char)v[0] <= '/' ? v : nullptr;
    case kNumber: {
      if (!StartsNumber(v)) return nullptr;
      const char* p = v + (v[0] == '-');
      while (IsDigitByte(*p)) p++;
      return p;
    }
    case kFraction: {
      if (!StartsNumber(v)) return nullptr;
      int32_t n, d;
      return atofr(v, &n, &d);
    }
    case kString: {
      if (v[0] == '"') {
        const char* close = strchr(v + 1, '"');
        return close ? close + 1 : v + strlen(v);
      }
      if (IsBlankByte(v[0])) return nullptr;  // also the end of the text
      const char* p = v + 1;
      while (*p && !IsBlankByte(*p) && *p != '/') p++;
      return p;
    }
  }
  return nullptr;
}

// Finds the leftmost switch of `key` whose value has the kind's form; returns its '/' and sets
// *valueEnd, or null.
char* FindSwitch(char* text, int key, ValueKind kind, const char** valueEnd) {
  if (!text) return nullptr;
  for (char* p = strchr(text, '/'); p; p = strchr(p + 1, '/')) {
    if (p[1] == 0 || UpperByte(p[1]) != (char)key) continue;
    const char* end = ValueEnd(p + 2, kind);
    if (end) {
      *valueEnd = end;
      return p;
    }
  }
  return nullptr;
}

}  // namespace

extern "C" int QELAPI GetSwitch(char* text, int key) {
  const char* end;
  char* at = FindSwitch(text, key, kFlag, &end);
  if (!at) return 0;
  CutText(at, 2);
  return 1;
}

extern "C" int32_t QELAPI GetSwitchNum(char* text, int key, int32_t def) {
  const char* end;
  char* at = FindSwitch(text, key, kNumber, &end);
  if (!at) return def;
  const char* v = at + 2;
  bool negative = v[0] == '-';
  uint32_t n = 0;
  for (const char* p = v + negative; p < end; p++) n = n * 10 + (uint32_t)(*p - '0');
  if (negative) n = 0u - n;
  CutText(at, (size_t)(end - at));
  return (int32_t)n;
}

int GetSwitchStrN(char* text, int key, char* out, size_t outSize, const char* def) {
  const char* end;
  char* at = FindSwitch(text, key, kString, &end);
  if (!at) {
    if (def) CopyBounded(out, outSize, def, strlen(def));
    else CopyBounded(out, outSize, "", 0);
    return 0;
  }
  const char* v = at + 2;
  size_t len = (size_t)(end - v);
  if (v[0] == '"') {  // the quotes are not part of the value; an unclosed one runs to the end
    v++;
    len = end[-1] == '"' && end - 1 >= v ? (size_t)(end - 1 - v) : strlen(v);
  }
  CopyBounded(out, outSize, v, len);
  CutText(at, (size_t)(end - at));
  return 1;
}

extern "C" int QELAPI GetSwitchStr(char* text, int key, char* out, const char* def) {
  return GetSwitchStrN(text, key, out, (size_t)-1, def);
}

extern "C" void QELAPI GetSwitchFractional(char* text, int key, int32_t* num, int32_t* den,
                                           int32_t defNum, int32_t defDen) {
  const char* end;
  char* at = FindSwitch(text, key, kFraction, &end);
  if (!at) {
    *num = defNum;
    *den = defDen;
    return;
  }
  atofr(at + 2, num, den);
  CutText(at, (size_t)(end - at));
}

// The value of a switch that a later "/-X" cancels: a quoted value with both quotes (or the rest
// of the text when it is not closed), else the bytes up to the first blank or '/'.
static size_t CancelledLength(const char* sw) {
  const char* v = sw + 2;
  if (*v == '"') {
    const char* close = strchr(v + 1, '"');
    return (size_t)((close ? close + 1 : v + strlen(v)) - sw);
  }
  while (*v && !IsBlankByte(*v) && *v != '/') v++;
  return (size_t)(v - sw);
}

extern "C" void QELAPI RemoveMinusSwitches(char* text) {
  if (!text) return;
  size_t i = 0;
  while (text[i]) {
    if (text[i] != '/' || text[i + 1] != '-') {
      i++;
      continue;
    }
    if (text[i + 2] == 0) {
      text[i] = 0;
      return;
    }
    char key = UpperByte(text[i + 2]);
    bool swallowed = false;
    for (size_t j = 0; j < i;) {
      if (text[j] == '/' && j + 1 < i && UpperByte(text[j + 1]) == key) {
        size_t len = CancelledLength(text + j);
        CutText(text + j, len);
        if (j + len > i) {  // an unclosed quote took the cancel with it
          swallowed = true;
          i = j;
          break;
        }
        i -= len;
        continue;
      }
      j++;
    }
    if (!swallowed) CutText(text + i, 3);
  }
}
