/*
 * Cuts a numeric switch out of a text, leaving the blanks on both its sides.
 */
#include <gtest/gtest.h>

#include "include/qelutil.h"

TEST(Smoke, SwitchNum) {
  char t[] = "a /L104 b";
  EXPECT_EQ(GetSwitchNum(t, 'L', 0), 104);
  EXPECT_STREQ(t, "a  b");
}
