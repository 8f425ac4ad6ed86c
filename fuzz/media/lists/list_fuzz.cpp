// The list reader over arbitrary list files and bare names, with both rules: every name it gives
// is terminated inside the buffer, and nothing is read or written outside the reader's fields.
// First byte: bit 0 the rules, bit 1 a bare name instead of a list file, bits 2-7 the buffer size.
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "media/lists/list_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  ListRules rules = (data[0] & 1) ? kListSound : kListGraphics;
  bool bare = (data[0] & 2) != 0;
  uint32_t bufferSize = 1 + (data[0] >> 2) * 5u;  // 1 to 316 bytes
  data++;
  size--;
  static std::string path = "media_lists_fuzz.lst";
  std::string own;
  QelFileHandle* f = nullptr;
  if (bare) {
    own.assign((const char*)data, size);
    own = own.c_str();  // up to the first zero byte
  } else {
    FILE* w = fopen(path.c_str(), "wb");
    if (!w) return 0;
    fwrite(data, 1, size, w);
    fclose(w);
    f = QelFileOpen(4096, path.c_str(), QELFILE_READ);
    if (!f) return 0;
  }
  ListReader r;
  ListReaderStart(&r, f);
  std::vector<char> name(bufferSize + 16, '\x55');
  for (int i = 0; i < 200; i++) {
    int32_t first, last;
    ListNextName(&r, rules, own.c_str(), name.data(), bufferSize, &first, &last);
    if (memchr(name.data(), 0, bufferSize) == nullptr) __builtin_trap();
    for (size_t k = bufferSize; k < name.size(); k++)
      if (name[k] != '\x55') __builtin_trap();
    if (r.failed) break;
  }
  if (f) QelFileClose(f);
  return 0;
}
