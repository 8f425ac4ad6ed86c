// Trimming, quotes and the first-word routines. Blanks are the bytes up to 0x20 and 0x80-0xFF.
#include <string.h>

#include "util/text.h"

static char* SkipBlanks(char* p) {
  while (*p && IsBlankByte(*p)) p++;
  return p;
}

extern "C" void QELAPI TrimL(char* text) {
  if (!text) return;
  char* p = SkipBlanks(text);
  if (p != text) CutText(text, (size_t)(p - text));
}

static void TrimRight(char* text) {
  size_t n = strlen(text);
  while (n > 0 && IsBlankByte(text[n - 1])) n--;
  text[n] = 0;
}

extern "C" void QELAPI Trim(char* text) {
  if (!text) return;
  TrimL(text);
  TrimRight(text);
}

extern "C" void QELAPI TrimAscii(char* text) { Trim(text); }

extern "C" void QELAPI RemoveQuotes(char* text) {
  if (!text) return;
  Trim(text);
  size_t n = strlen(text);
  if (n >= 2 && text[0] == '"' && text[n - 1] == '"') {
    text[n - 1] = 0;
    CutText(text, 1);
  }
}

// The first word: up to the first blank, then the blanks behind it and one comma after them.
static size_t FirstWordLength(const char* text) {
  const char* p = text;
  while (*p && !IsBlankByte(*p)) p++;
  const char* q = p;
  while (*q && IsBlankByte(*q)) q++;
  if (*q == ',') return (size_t)(q + 1 - text);
  return (size_t)(p - text);
}

void GetAndRemoveFirstN(char* out, size_t outSize, char* text) {
  TrimL(text);
  size_t len = FirstWordLength(text);
  CopyBounded(out, outSize, text, len);
  CutText(text, len);
  if (outSize > 0) Trim(out);  // with no room nothing was written, so there is nothing to trim
  TrimL(text);
}

void GetAndRemoveFirstQuotedN(char* out, size_t outSize, char* text) {
  TrimL(text);
  const char* close = text[0] == '"' ? strchr(text + 1, '"') : nullptr;
  if (close) {
    CopyBounded(out, outSize, text + 1, (size_t)(close - text - 1));
    CutText(text, (size_t)(close + 1 - text));
  } else if (text[0] == '"') {
    size_t len = strlen(text);  // no closing quote: the rest of the text is the word
    CopyBounded(out, outSize, text, len);
    text[0] = 0;
  } else {
    size_t len = FirstWordLength(text);
    CopyBounded(out, outSize, text, len);
    CutText(text, len);
  }
  if (outSize > 0) Trim(out);
  Trim(text);
}

extern "C" void QELAPI GetAndRemoveFirst(char* out, char* text) {
  if (!out || !text) return;
  GetAndRemoveFirstN(out, (size_t)-1, text);
}

extern "C" void QELAPI GetAndRemoveFirstQuoted(char* out, char* text) {
  if (!out || !text) return;
  GetAndRemoveFirstQuotedN(out, (size_t)-1, text);
}

extern "C" char* QELAPI findchar(const char* text, int ch) {
  if (!text) return nullptr;
  for (const char* p = text; *p; p++) {
    if (*p == (char)ch) return (char*)p;
  }
  return nullptr;
}
