// The coefficient code: a bit-plane count, then one pass over the entry list per bit plane, each
// newly significant coefficient followed by its lower magnitude bits and its sign.
#include "codec/video/coefficients.h"

#include <string.h>

#include "codec/video/coefficient_lists.h"
#include "codec/video/tables.h"

namespace {

struct CoefficientReader : CodeGroupReader {
  int16_t* coefficients;
  uint32_t plane;
  // The lower magnitude bits and the sign come first-bit-first, so one read of plane + 1 bits
  // takes both: the magnitude's bits below bit plane, the sign in it.
  bool Significant(uint32_t position) {
    uint32_t bits = BitRead(r, plane + 1);
    uint32_t top = 1u << plane;
    int32_t magnitude = (int32_t)(top | (bits & (top - 1)));
    coefficients[CoefficientOrder[position]] = (int16_t)((bits & top) ? -magnitude : magnitude);
    return true;
  }
};

}  // namespace

void ReadCoefficients(BitReader& r, int16_t coefficients[64]) {
  memset(coefficients + 1, 0, 63 * sizeof(int16_t));
  uint32_t planes = BitRead(r, 4);
  if (planes == 0) return;
  CodeGroupList list;
  CodeGroupListStart(&list, kCoefficientGroups, 6);
  CoefficientReader coder{{r}, coefficients, 0};
  for (uint32_t p = planes; p-- > 0;) {
    coder.plane = p;
    CodeGroupPass(list, coder);
  }
  r = coder.r;
}
