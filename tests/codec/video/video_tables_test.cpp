// The shared constant tables: the check values and structure their definition gives.
#include <gtest/gtest.h>

#include <algorithm>

#include "codec/video/tables.h"

TEST(Tables, DequantisationCheckValues) {
  EXPECT_EQ(IntraDequant.d[0][0], 65536);
  EXPECT_EQ(InterDequant.d[0][0], 65536);
  const int32_t intra5[4] = {229376, 318154, 299694, 320290};
  for (int i = 0; i < 4; i++) EXPECT_EQ(IntraDequant.d[5][i], intra5[i]);
  // The largest multiplier of all (an outside computation from the defining formula).
  EXPECT_EQ(*std::max_element(&IntraDequant.d[0][0], &IntraDequant.d[0][0] + 16 * 64), 8818519);
}

TEST(Tables, OrdersArePermutations) {
  for (int s = 0; s < 16; s++) {
    std::vector<int> v(RunBlockScans[s], RunBlockScans[s] + 64);
    std::sort(v.begin(), v.end());
    for (int i = 0; i < 64; i++) ASSERT_EQ(v[i], i) << "scan " << s;
  }
  std::vector<int> v(CoefficientOrder, CoefficientOrder + 64);
  std::sort(v.begin(), v.end());
  for (int i = 0; i < 64; i++) ASSERT_EQ(v[i], i);
  // Each run of four code positions is one 2x2 square: top-left, top-right, bottom-left,
  // bottom-right.
  for (int k = 0; k < 64; k += 4) {
    int e = CoefficientOrder[k];
    EXPECT_EQ(CoefficientOrder[k + 1], e + 1);
    EXPECT_EQ(CoefficientOrder[k + 2], e + 8);
    EXPECT_EQ(CoefficientOrder[k + 3], e + 9);
  }
}

TEST(Tables, CodesAreCompleteAndSorted) {
  for (int t = 0; t < 16; t++) {
    double kraft = 0;
    for (int i = 0; i < 16; i++) {
      kraft += 1.0 / (1 << CodeLengths[t][i]);
      if (i > 0) {
        EXPECT_LE(CodeLengths[t][i - 1], CodeLengths[t][i]);
      }
    }
    EXPECT_EQ(kraft, 1.0) << t;
    EXPECT_EQ(CodeMaxLength[t], CodeLengths[t][15]);
  }
}
