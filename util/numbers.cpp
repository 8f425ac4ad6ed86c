// Fractions, frame-rate codes and number formatting.
#include <stdio.h>
#include <string.h>

#include "util/text.h"

// Integer digits, then an optional '.' with more digits, into n/d (unsigned, wrapping).
static const char* ReadDecimal(const char* p, uint32_t* n, uint32_t* d) {
  *n = 0;
  *d = 1;
  while (IsDigitByte(*p)) *n = *n * 10 + (uint32_t)(*p++ - '0');
  if (*p == '.') {
    p++;
    while (IsDigitByte(*p)) {
      *n = *n * 10 + (uint32_t)(*p++ - '0');
      *d *= 10;
    }
  }
  // Reducing here keeps the cross products in atofr small: "1.50" arrives as 150/100 and leaves as
  // 3/2.
  ReduceUnsigned(n, d);
  return p;
}

extern "C" char* QELAPI atofr(const char* text, int32_t* num, int32_t* den) {
  const char* p = text;
  if (!IsDigitByte(*p) && *p != '.' && *p != '-') {
    *num = 0;
    *den = 1;
    return (char*)p;
  }
  bool negative = *p == '-';
  if (negative) p++;
  uint32_t n, d;
  p = ReadDecimal(p, &n, &d);
  // A ';' divides by a second decimal, so its fraction is multiplied in upside down: "-1.5;2" is
  // 3/2 over 2/1, stored as -3 and 4.
  if (*p == ';') {
    p++;
    if (IsDigitByte(*p)) {
      uint32_t dp, dq;
      p = ReadDecimal(p, &dp, &dq);
      n *= dq;
      d *= dp;
      ReduceUnsigned(&n, &d);
    }
  }
  *num = (int32_t)(negative ? 0u - n : n);
  *den = (int32_t)(d == 0 ? 1 : d);
  return (char*)p;
}

// Positive codes divide 100000 (25 gives 4000), codes from -1 to -1500 scale by 100 (-15 gives
// 1500), and lower ones are just negated (-2000 gives 2000).
extern "C" int32_t QELAPI MakeFrameRate(int32_t code) {
  int64_t r;
  if (code == 0) return 0;
  if (code > 0) r = 100000 / code;
  else if (code >= -1500) r = (int64_t)code * -100;
  else r = -(int64_t)code;
  // Only INT32_MIN gets here too large: its negation fits the 64-bit r but not the result.
  if (r > INT32_MAX) r = INT32_MAX;
  if (r < 5) r = 5;
  return (int32_t)r;
}

extern "C" char* QELAPI U32toa(char* buffer, uint32_t value) {
  // Printed as signed, so 4294967295 becomes "-1"; the end is returned for appending.
  int n = snprintf(buffer, kU32toaSize, "%d", (int)(int32_t)value);
  return buffer + n;
}

extern "C" int32_t QELAPI atoU32(const char* text) {
  const char* p = text;
  while (*p && IsBlankByte(*p)) p++;
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  uint32_t n = 0;
  while (IsDigitByte(*p)) n = n * 10 + (uint32_t)(*p++ - '0');
  // Negating while unsigned keeps "-2147483648" free of signed overflow.
  return (int32_t)(negative ? 0u - n : n);
}

// The buffer needs up to 27 bytes: 20 digits, 6 commas and the final zero.
extern "C" char* QELAPI CommaNum(char* buffer, uint32_t low, uint32_t high) {
  uint64_t v = ((uint64_t)high << 32) | low;
  char digits[24];
  int n = 0;
  do {
    digits[n++] = (char)('0' + v % 10);
    v /= 10;
  } while (v);
  char* out = buffer;
  for (int i = n - 1; i >= 0; i--) {
    *out++ = digits[i];
    // i digits remain, so 1234567 gets commas at i = 6 and 3.
    if (i > 0 && i % 3 == 0) *out++ = ',';
  }
  *out = 0;
  return buffer;
}

static char* PutCount(char* out, uint32_t count, const char* unit) {
  return out + sprintf(out, "%u %s%s", count, unit, count == 1 ? "" : "s");
}

extern "C" char* QELAPI GetElapsedTime(char* buffer, uint32_t ms) {
  char* p = buffer;
  if (ms <= 999) {
    PutCount(p, ms, "millisecond");
  } else if (ms <= 59999) {
    PutCount(p, ms / 1000, "second");
  } else if (ms <= 3599999) {
    p = PutCount(p, ms / 60000, "minute");
    *p++ = ' ';
    PutCount(p, (ms % 60000) / 1000, "second");
  } else {
    p = PutCount(p, ms / 3600000, "hour");
    *p++ = ' ';
    // Leftover seconds are dropped, not rounded: 3725000 gives "1 hour 2 minutes".
    PutCount(p, (ms % 3600000) / 60000, "minute");
  }
  return buffer;
}
