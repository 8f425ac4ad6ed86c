// The status window's class names, which only the builder shows: real modules lie on 64 KB
// boundaries, so their low 16 bits are all zero.
#include <gtest/gtest.h>

#include "util/status.h"

TEST(StatusClassNames, OneLetterPerGroupOfTheLow16Bits) {
  struct Case {
    uintptr_t module;
    const char* name;
  };
  static const Case kCases[] = {
      {0x00400000, "QELSTATUSAAAA"},
      {0x1234ABCD, "QELSTATUSKLMN"},
      {0x10000F01, "QELSTATUSAPAB"},
      {0xFFFFFFFF, "QELSTATUSPPPP"},
      {0x00001000, "QELSTATUSBAAA"},
  };
  for (const Case& c : kCases) {
    char name[kStatusClassNameSize];
    StatusClassName(c.module, name);
    EXPECT_STREQ(name, c.name) << std::hex << c.module;
  }
}
