// The processor features against the system's own view of them: Linux lists in /proc/cpuinfo
// the features it lets programs use (AVX2 only when it also saves the YMM registers), which is
// what each of our bits claims. Under Wine the same file is reached through the drive of the
// root folder.
#include <gtest/gtest.h>

#include <stdio.h>

#include <set>
#include <sstream>
#include <string>

#include "platform/plat.h"

namespace {

// The flags of the first processor, empty when the file cannot be read.
std::set<std::string> CpuInfoFlags() {
  static const char* const kPaths[] = {"/proc/cpuinfo", "Z:\\proc\\cpuinfo"};
  for (const char* path : kPaths) {
    FILE* f = fopen(path, "r");
    if (!f) continue;
    char line[8192];
    std::set<std::string> flags;
    while (fgets(line, sizeof line, f)) {
      std::string s(line);
      if (s.compare(0, 5, "flags") != 0) continue;
      std::istringstream words(s.substr(s.find(':') + 1));
      for (std::string w; words >> w;) flags.insert(w);
      break;
    }
    fclose(f);
    if (!flags.empty()) return flags;
  }
  return {};
}

}  // namespace

TEST(PlatCpu, FeaturesAreThoseTheSystemLists) {
  uint32_t features = PlatCpuFeatures();
  // A processor with AVX2 has SSE2 as well, whatever else is known.
  if (features & PlatCpuAvx2) {
    EXPECT_TRUE(features & PlatCpuSse2);
  }
  std::set<std::string> flags = CpuInfoFlags();
#if !defined(_WIN32)
  ASSERT_FALSE(flags.empty()) << "no flags in /proc/cpuinfo";
#endif
  if (flags.empty()) return;
  struct Feature {
    uint32_t bit;
    const char* flag;
  };
  static const Feature kFeatures[] = {
      {PlatCpuMmx, "mmx"}, {PlatCpuTsc, "tsc"}, {PlatCpuSse2, "sse2"}, {PlatCpuAvx2, "avx2"}};
  for (const Feature& f : kFeatures)
    EXPECT_EQ((features & f.bit) != 0, flags.count(f.flag) != 0) << f.flag;
}
