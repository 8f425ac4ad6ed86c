// Fuzz target of the RLA reader: the input is an RLA file, opened and decoded.
#include <stdint.h>
#include <stdio.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "include/qelutil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string name = "rla_fuzz.rla";
  FILE* f = fopen(name.c_str(), "wb");
  if (!f) return 0;
  bool ok = fwrite(data, 1, size, f) == size;
  if (fclose(f) != 0 || !ok) return 0;
  RlaImage* img = RlaOpen(name.c_str());
  if (!img) return 0;
  // A pitch with spare bytes, which must stay as they are.
  const int32_t pitch = img->outputWidth * 4 + 4;
  if ((uint64_t)pitch * img->height <= (1u << 20)) {  // big pictures only slow the search
    std::vector<uint8_t> picture((size_t)pitch * img->height, 0xA5);
    RlaGetFrame(img, picture.data(), pitch);
    for (int32_t y = 0; y < img->height; y++) {
      for (int k = 0; k < 4; k++) {
        if (picture[(size_t)y * pitch + pitch - 4 + k] != 0xA5) __builtin_trap();
      }
    }
  }
  RlaClose(img);
  return 0;
}
