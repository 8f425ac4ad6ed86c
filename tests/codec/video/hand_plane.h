// Hand-built plane bitstreams in the simplest codings the format allows: every code table is
// table 0 (symbols as plain 4-bit numbers), every portion lists its values one by one. The test
// says which portions each row carries and appends the blocks' own bits itself.
#pragma once
#include <stdint.h>

#include <vector>

#include "tests/codec/video/bit_fixture.h"

enum HandBundle : uint32_t {
  HandBlockTypes,
  HandSubBlockTypes,
  HandColours,
  HandPatterns,
  HandXOffsets,
  HandYOffsets,
  HandIntraDC,
  HandInterDC,
  HandRuns
};

struct HandPlane {
  uint32_t width;
  BitFixture bits;

  explicit HandPlane(uint32_t planeWidth) : width(planeWidth) {
    bits.Zeros(23 * 4);  // 23 code tables, each index 0 with nothing after it
  }

  // Count field width: the bit length of (values per row + 511), at most 15.
  uint32_t CountBits(uint32_t bundle) const {
    static const uint32_t kPerBlock[9] = {1, 0, 64, 8, 1, 1, 1, 1, 48};
    uint32_t perRow = bundle == HandSubBlockTypes ? width / 16 : kPerBlock[bundle] * (width / 8);
    uint32_t v = perRow + 511, n = 0;
    for (; v; v >>= 1) n++;
    return n > 15 ? 15 : n;
  }

  void MagnitudeSign(int32_t v, uint32_t n) {
    bits.U((uint32_t)(v < 0 ? -v : v), n);
    if (v != 0) bits.Bit(v < 0);
  }

  // A portion of a bundle; no values writes the count 0 that ends the bundle for the plane.
  HandPlane& Portion(uint32_t bundle, const std::vector<int32_t>& values) {
    bits.U((uint32_t)values.size(), CountBits(bundle));
    if (values.empty()) return *this;
    switch (bundle) {
      case HandIntraDC:
      case HandInterDC:
        if (bundle == HandIntraDC) {
          bits.U((uint32_t)values[0], 11);
        } else {
          MagnitudeSign(values[0], 10);
        }
        for (size_t i = 1; i < values.size(); i += 8) {
          bits.U(15, 4);
          for (size_t j = i; j < i + 8 && j < values.size(); j++)
            MagnitudeSign(values[j] - values[j - 1], 15);
        }
        return *this;
      case HandPatterns:
        for (int32_t v : values) bits.U((uint32_t)v & 15, 4).U((uint32_t)v >> 4, 4);
        return *this;
      default:
        break;
    }
    bits.Bit(0);  // not a fill
    for (int32_t v : values) {
      if (bundle == HandColours) {
        bits.U((uint32_t)v >> 4, 4).U((uint32_t)v & 15, 4);
      } else if (bundle == HandXOffsets || bundle == HandYOffsets) {
        MagnitudeSign(v, 4);
      } else {
        bits.U((uint32_t)v, 4);
      }
    }
    return *this;
  }

  // Count 0 for every bundle not named in `used` (in bundle order around them is the test's job):
  // a first row whose blocks use only the given bundles, each with its values.
  HandPlane& FirstRow(const std::vector<std::pair<uint32_t, std::vector<int32_t>>>& used) {
    for (uint32_t b = 0; b < 9; b++) {
      std::vector<int32_t> values;
      for (const auto& u : used)
        if (u.first == b) values = u.second;
      Portion(b, values);
    }
    return *this;
  }

  std::vector<uint8_t> Words() const { return bits.Words(); }
};
